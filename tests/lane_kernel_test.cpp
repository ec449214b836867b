#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "circle_test.hpp"
#include "paths_under_test.hpp"
#include "reference_model.hpp"
#include "sampler_path.hpp"
#include "team_split.hpp"

namespace quorvane {
namespace {

class LaneKernel : public testing::TestWithParam<sampler_path> {};

// Streams of threads 0, 1, 35 (seed wrapped past 2^32), 36 and 63, an
// arbitrary state and the all-ones state, over counts below, at and around
// the lane rounds (4 lanes on the scalar target, 16 on SSSE3 and SSE4, 32 on
// AVX2, 64 on AVX-512), and long enough to cross many rounds.
constexpr std::array<std::uint32_t, 7> stream_starts{
    0U, 123456789U, 26020319U, 149477108U, 3482810411U, 3493320483U, 0xFFFFFFFFU};
constexpr std::array<std::int32_t, 22> stream_lengths{
    -7, 0, 1, 3, 4, 5, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 257, 1000, 4099, 100003};

TEST_P(LaneKernel, CountsTheSameHitsAsTheReferenceLoop) {
  for (const std::uint32_t start : stream_starts) {
    for (const std::int32_t points : stream_lengths) {
      EXPECT_EQ(count_stream_hits(GetParam(), start, points),
                reference::stream_hits(start, points < 0 ? 0 : points))
          << "state " << start << ", " << points << " points";
    }
  }
}

// Real streams seldom come near enough the circle to need the exact test, so
// widen the band until many or all points go through it.
TEST_P(LaneKernel, ExactPathAgreesWhenTheBandIsWidened) {
  const std::array wide_bands{
      near_circle_band{3000000, 5000000},     // about half of the points
      near_circle_band{4186113, 2147483647},  // no sure misses
      near_circle_band{-1, 2147483647},       // every point
  };
  for (const near_circle_band band : wide_bands) {
    for (const std::uint32_t start : {0U, 26020319U}) {
      for (const std::int32_t points : {33, 4099, 50000}) {
        EXPECT_EQ(count_stream_hits(GetParam(), start, points, band),
                  reference::stream_hits(start, points))
            << "band " << band.inside_at_most << ".." << band.outside_above << ", state " << start;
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
constexpr std::uint32_t cell_size = 1U << 20;  // values that share their top 11 bits

struct cell_census {
  int inside = 0;
  int outside = 0;
  int near = 0;
  int contradictions = 0;
};

// Sorts all 2048 x 2048 cells of top bits with `band` and checks each sure
// cell against the exact test at the corner where it is most at risk: the
// farthest corner of an inside cell, the nearest of an outside one.  The
// exact test is monotone in each value, so a corner that agrees vouches for
// every pair of values in its cell.
cell_census census(near_circle_band band) {
  cell_census result;
  for (std::uint32_t x_top = 0; x_top < 2048; ++x_top) {
    for (std::uint32_t y_top = 0; y_top < 2048; ++y_top) {
      const std::int32_t coarse = coarse_radius2(x_top, y_top);
      const bool inside = surely_inside(coarse, band);
      const bool outside = surely_outside(coarse, band);
      if (inside) {
        ++result.inside;
        const std::uint32_t far_x = std::min(x_top * cell_size + (cell_size - 1), max_value);
        const std::uint32_t far_y = std::min(y_top * cell_size + (cell_size - 1), max_value);
        result.contradictions += exact_hit(far_x, far_y) ? 0 : 1;
      } else if (outside) {
        ++result.outside;
        result.contradictions += exact_hit(x_top * cell_size, y_top * cell_size) ? 1 : 0;
      } else {
        ++result.near;
      }
    }
  }
  return result;
}

TEST(CoarseCircleTest, NeverContradictsTheExactTestForAnyPairOfValues) {
  const cell_census proven = census(proven_band);
  EXPECT_EQ(proven.contradictions, 0);
  EXPECT_EQ(proven.inside + proven.outside + proven.near, 2048 * 2048);
  // The band stays narrow: the exact test sees well under one cell in 200.
  EXPECT_GT(proven.near, 0);
  EXPECT_LT(proven.near, 2048 * 2048 / 200);
}

TEST(CoarseCircleTest, TheCensusCatchesABandThatIsTooNarrow) {
  EXPECT_GT(census(near_circle_band{4194203, 4194303}).contradictions, 0);
  EXPECT_GT(census(near_circle_band{4186113, 4186113}).contradictions, 0);
}

TEST(ExactTest, EndpointsAndTheCircleItself) {
  EXPECT_TRUE(exact_hit(max_value, 0U));  // (1.0, 0.0) lies on the circle: a hit
  EXPECT_TRUE(exact_hit(0U, max_value));
  EXPECT_TRUE(exact_hit(0U, 0U));
  // Decided in double precision, not in real numbers: 1 + 2^-62 rounds to 1.
  EXPECT_TRUE(exact_hit(max_value, 1U));
  // On the right edge, 1 + (y/M)^2 rounds to 1, a hit, up to where (y/M)^2
  // passes half an ulp of 1 (2^-53): there, y^2 * 2^53 passes M^2.  Found in
  // exact integers (the margin either side of the edge is far above rounding).
  constexpr std::uint64_t m_squared = std::uint64_t{max_value} * max_value;
  std::uint32_t last_rounded_away = 0;
  while ((std::uint64_t{last_rounded_away + 1} * (last_rounded_away + 1) << 53U) <= m_squared) {
    ++last_rounded_away;
  }
  EXPECT_TRUE(exact_hit(max_value, last_rounded_away)) << last_rounded_away;
  EXPECT_FALSE(exact_hit(max_value, last_rounded_away + 1)) << last_rounded_away;
  EXPECT_FALSE(exact_hit(max_value, 2147483U));
  EXPECT_FALSE(exact_hit(max_value, max_value));
  // (1.0, 0.0) sits right on the circle, in a cell the exact test decides.
  const std::int32_t on_circle = coarse_radius2(max_value >> 20U, 0U);
  EXPECT_FALSE(surely_inside(on_circle, proven_band));
  EXPECT_FALSE(surely_outside(on_circle, proven_band));
}

}  // namespace
}  // namespace quorvane
