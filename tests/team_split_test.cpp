#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// Thread t of a team dealt the samples round-robin gets samples t, t + team,
// t + 2 team, ...: as many as thread_quota() gives, by a route of its own.
std::int64_t dealt_samples(std::int64_t npoints, std::int64_t team, std::int64_t thread) {
  return thread >= npoints ? 0 : (npoints - thread + team - 1) / team;
}

// Where each stream begins and ends, which thread draws a sample there, and
// how many draw, against the round-robin deal summed thread by thread.
TEST(TeamSplit, StreamsBeginWhereTheDealtSamplesBeforeThemEnd) {
  for (const std::int32_t team : {1, 2, 3, 7, 40, 64, 1000}) {
    for (const std::int32_t npoints : {1, 2, 3, 10, 99, 999, 1000, 1001, 100003, 2147483647}) {
      std::int64_t before = 0;
      std::int32_t drawing = 0;
      for (std::int32_t thread = 0; thread < team; ++thread) {
        EXPECT_EQ(points_before_thread(npoints, team, thread), before)
            << "thread " << thread << ", " << npoints << " on " << team;
        const std::int64_t dealt = dealt_samples(npoints, team, thread);
        EXPECT_EQ(thread_quota(npoints, team, thread), dealt)
            << "thread " << thread << ", " << npoints << " on " << team;
        if (dealt > 0) {
          EXPECT_EQ(thread_of_point(npoints, team, before), thread)
              << "first of thread " << thread << ", " << npoints << " on " << team;
          EXPECT_EQ(thread_of_point(npoints, team, before + dealt - 1), thread)
              << "last of thread " << thread << ", " << npoints << " on " << team;
        }
        before += dealt;
        drawing += dealt > 0 ? 1 : 0;
      }
      EXPECT_EQ(points_before_thread(npoints, team, team), npoints) << npoints << " on " << team;
      EXPECT_EQ(drawing_threads(npoints, team), drawing) << npoints << " on " << team;
    }
  }
  for (const std::int32_t npoints : {0, -1, -2147483647 - 1}) {
    EXPECT_EQ(drawing_threads(npoints, 5), 0) << npoints;
  }
}

struct runtime_threads_case {
  std::int32_t npoints;
  std::int32_t team;
  std::int32_t processors;
  std::int32_t threads;
};

// A run uses no more runtime threads than its team, its processors, or one
// per points_per_runtime_thread samples, and always one; the largest count on
// any number of processors uses 255 (2147483647 / 2^23, rounded down).
TEST(RuntimeThreads, NeverMoreThanTheWorkCanUse) {
  constexpr std::int32_t per_thread = points_per_runtime_thread;
  constexpr std::array cases{
      runtime_threads_case{10, 4, 15, 1},
      runtime_threads_case{per_thread - 1, 4, 15, 1},
      runtime_threads_case{per_thread, 4, 15, 1},
      runtime_threads_case{2 * per_thread, 4, 15, 2},
      runtime_threads_case{3 * per_thread - 1, 4, 15, 2},
      runtime_threads_case{100 * per_thread, 4, 15, 4},
      runtime_threads_case{100 * per_thread, 64, 15, 15},
      runtime_threads_case{100 * per_thread, 64, 1, 1},
      runtime_threads_case{100 * per_thread, 2147483647, 2, 2},
      runtime_threads_case{2147483647, 15, 15, 15},
      runtime_threads_case{2147483647, 2147483647, 15, 15},
      runtime_threads_case{2147483647, 2147483647, 5000, 255},
      runtime_threads_case{2147483647, 2147483647, 2147483647, 255},
      runtime_threads_case{7, 2147483647, 15, 1},
      runtime_threads_case{0, 5000, 15, 1},
      runtime_threads_case{-2147483647 - 1, 2147483647, 15, 1},
  };
  for (const runtime_threads_case c : cases) {
    EXPECT_EQ(runtime_threads_for(c.npoints, c.team, c.processors), c.threads)
        << c.npoints << " samples on " << c.team << " threads, " << c.processors << " processors";
  }
}

struct granted_case {
  std::int32_t planned_team;
  std::int32_t asked;
  std::int32_t granted;
  std::int32_t team;
};

// Only a grant below the request shows a cap the plan did not foresee; a
// team larger than the runtime threads asked for keeps its size.
TEST(EffectiveTeam, FollowsTheRuntimeOnlyBelowTheRequest) {
  constexpr std::array cases{
      granted_case{8, 8, 8, 8},
      granted_case{8, 8, 3, 3},
      granted_case{5000, 255, 255, 5000},
      granted_case{5000, 255, 200, 200},
      granted_case{2147483647, 7, 7, 2147483647},
      granted_case{1, 1, 1, 1},
  };
  for (const granted_case c : cases) {
    EXPECT_EQ(effective_team(c.planned_team, c.asked, c.granted), c.team)
        << c.granted << " of " << c.asked << " granted for a team of " << c.planned_team;
  }
}

}  // namespace
}  // namespace quorvane
