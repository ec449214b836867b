#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "circle_test.hpp"
#include "paths_under_test.hpp"
#include "reference_model.hpp"
#include "sampler_path.hpp"
#include "team_split.hpp"

namespace quorvane {
namespace {

class LaneKernel : public testing::TestWithParam<sampler_path> {};

// Streams of threads 0, 1, 35 (seed wrapped past 2^32), 36, 63 and the
// all-ones state, over counts below, at and around the lane rounds (8 and 32
// lanes), and long enough to cross many rounds.
constexpr std::array<std::uint32_t, 6> stream_starts{0U,         123456789U,  26020319U,
                                                     149477108U, 3493320483U, 0xFFFFFFFFU};
constexpr std::array<std::int32_t, 14> stream_lengths{-7, 0,  1,  7,  8,   9,    31,
                                                      32, 33, 63, 65, 257, 1000, 100003};

TEST_P(LaneKernel, CountsTheSameHitsAsTheReferenceLoop) {
  for (const std::uint32_t start : stream_starts) {
    for (const std::int32_t points : stream_lengths) {
      EXPECT_EQ(count_stream_hits(GetParam(), start, points),
                reference::stream_hits(start, points < 0 ? 0 : points))
          << "state " << start << ", " << points << " points";
    }
  }
}

// Real streams almost never come near enough the circle to need the exact
// test, so widen the band until most or all points go through it.
TEST_P(LaneKernel, ExactPathAgreesWhenTheBandIsWidened) {
  const std::array wide_bands{
      near_circle_band{two_to_62 * 0.75F, two_to_62 * 1.25F},  // about a third of the points
      near_circle_band{0.0F, two_to_62 * 4.0F},                // every point but the origin
      near_circle_band{-1.0F, two_to_62 * 4.0F},               // every point
  };
  for (const near_circle_band band : wide_bands) {
    for (const std::uint32_t start : {0U, 26020319U}) {
      for (const std::int32_t points : {33, 4099, 50000}) {
        EXPECT_EQ(count_stream_hits(GetParam(), start, points, band),
                  reference::stream_hits(start, points))
            << "band " << band.low << ".." << band.high << ", state " << start;
      }
    }
  }
}

TEST_P(LaneKernel, ReproducesWholeTeamsThreadByThread) {
  for (const std::int32_t team : {1, 40, 64}) {
    const std::int32_t npoints = 200003;
    for (std::int32_t thread = 0; thread < team; ++thread) {
      const std::int32_t quota = thread_quota(npoints, team, thread);
      EXPECT_EQ(count_stream_hits(GetParam(), thread_seed(thread), quota),
                reference::stream_hits(static_cast<unsigned int>(thread) * 123456789U, quota))
          << "thread " << thread << " of " << team;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRunnablePath, LaneKernel, testing::ValuesIn(runnable_paths()),
                         path_label);

constexpr std::uint32_t max_value = 2147483647U;

// The largest y whose point (x, y) is inside the circle in real numbers.
std::uint32_t circle_edge(std::uint32_t x) {
  const long double m = max_value;
  const long double rest = m * m - static_cast<long double>(x) * x;
  auto y = static_cast<std::uint64_t>(std::sqrt(rest));
  while (y * y > static_cast<std::uint64_t>(rest)) {
    --y;
  }
  while ((y + 1) * (y + 1) <= static_cast<std::uint64_t>(rest)) {
    ++y;
  }
  return static_cast<std::uint32_t>(y);
}

// The pair (x, y) whose squared radius is nearest `radius2`, for this x.
std::uint32_t y_at_squared_radius(std::uint32_t x, long double radius2) {
  const long double rest = radius2 - static_cast<long double>(x) * x;
  return rest <= 0 ? 0U
                   : static_cast<std::uint32_t>(std::min<long double>(std::sqrt(rest), max_value));
}

// Walk x across the whole range and, for each, look at the points right on
// the circle and at both edges of the band: wherever the cheap test gives an
// answer, it must be the exact test's.
TEST(CheapCircleTest, NeverContradictsTheExactTest) {
  const std::array edges{static_cast<long double>(proven_band.low),
                         static_cast<long double>(proven_band.high)};
  int near_the_circle = 0;
  int decided_at_band_edges = 0;
  for (std::uint32_t x = 0; x <= max_value - 65521U; x += 65521U) {
    const std::uint32_t edge = circle_edge(x);
    for (std::int64_t offset = -2; offset <= 2; ++offset) {
      const std::int64_t y = static_cast<std::int64_t>(edge) + offset;
      if (y < 0 || y > max_value) {
        continue;
      }
      const auto y_value = static_cast<std::uint32_t>(y);
      const circle_side side = cheap_side(squared_radius_estimate(x, y_value), proven_band);
      ASSERT_EQ(side, circle_side::near) << x << ", " << y;
      ++near_the_circle;
    }
    for (const long double radius2 : edges) {
      const std::uint32_t y_mid = y_at_squared_radius(x, radius2);
      for (std::uint32_t y = y_mid > 3 ? y_mid - 3 : 0; y <= y_mid + 3 && y <= max_value; ++y) {
        const circle_side side = cheap_side(squared_radius_estimate(x, y), proven_band);
        if (side != circle_side::near) {
          ++decided_at_band_edges;
          ASSERT_EQ(side == circle_side::inside, exact_hit(x, y)) << x << ", " << y;
        }
      }
    }
  }
  EXPECT_GT(near_the_circle, 100000);
  EXPECT_GT(decided_at_band_edges, 100000);
}

TEST(ExactTest, EndpointsAndTheCircleItself) {
  EXPECT_EQ(static_cast<double>(max_value) / 2147483647.0, 1.0);
  EXPECT_TRUE(exact_hit(max_value, 0U));  // (1.0, 0.0) lies on the circle: a hit
  EXPECT_TRUE(exact_hit(0U, max_value));
  EXPECT_TRUE(exact_hit(0U, 0U));
  // Decided in double precision, not in real numbers: 1 + 2^-62 rounds to 1.
  EXPECT_TRUE(exact_hit(max_value, 1U));
  EXPECT_FALSE(exact_hit(max_value, 2147483U));
  EXPECT_FALSE(exact_hit(max_value, max_value));
  EXPECT_EQ(cheap_side(squared_radius_estimate(max_value, 0U), proven_band), circle_side::near);
}

}  // namespace
}  // namespace quorvane
