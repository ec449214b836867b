#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "team_split.hpp"

namespace quorvane {
namespace {

TEST(TeamSplit, SeedsWrapAsUnsignedProducts) {
  EXPECT_EQ(thread_seed(0), 0U);
  EXPECT_EQ(thread_seed(17), 2098765413U);  // still below 2^31
  EXPECT_EQ(thread_seed(18), 2222222202U);  // past the signed range
  EXPECT_EQ(thread_seed(35), 26020319U);    // 4320987615 - 2^32
  EXPECT_EQ(thread_seed(64), 3606267200U);  // 7901234496 - 2^32
}

TEST(TeamSplit, EveryPositiveCountIsDrawnExactlyOnce) {
  for (const std::int32_t team : {1, 2, 3, 4, 7, 40, 64, 30000}) {
    for (const std::int32_t npoints : {1, 2, 3, 10, 99, 100000, 2147483647}) {
      std::int64_t drawn = 0;
      std::int32_t smallest = npoints;
      std::int32_t largest = 0;
      for (std::int32_t thread = 0; thread < team; ++thread) {
        const std::int32_t quota = thread_quota(npoints, team, thread);
        drawn += quota;
        smallest = std::min(smallest, quota);
        largest = std::max(largest, quota);
      }
      EXPECT_EQ(drawn, npoints) << npoints << " on " << team;
      EXPECT_LE(largest - smallest, 1) << npoints << " on " << team;
    }
  }
}

// A count of 0 or less gives every thread a quota of 0 or less, which the
// samplers draw nothing for (their own suites check that).
TEST(TeamSplit, ZeroAndNegativeCountsGiveNoThreadAPositiveQuota) {
  for (const std::int32_t npoints : {0, -1, -5, -2147483647 - 1}) {
    for (const std::int32_t team : {1, 3, 4, 64}) {
      for (std::int32_t thread = 0; thread < team; ++thread) {
        EXPECT_LE(thread_quota(npoints, team, thread), 0) << npoints << " on " << team;
      }
    }
  }
}

}  // namespace
}  // namespace quorvane
