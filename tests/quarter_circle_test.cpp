#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "quarter_circle.hpp"

namespace quorvane {
namespace {

constexpr std::uint32_t rand_max = 2147483647U;  // the C library's RAND_MAX
constexpr std::uint32_t cell_size = 1U << 20;    // values that share their top 11 bits

struct cell_census {
  int inside = 0;
  int outside = 0;
  int near = 0;
  int contradictions = 0;
  std::uint32_t largest_radius = 0;  // in the kernels' 16-bit form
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
      // The kernels' form of it: the high halves of the 16-bit squares of 16 H.
      const std::uint32_t x_16 = 16 * x_top;
      const std::uint32_t y_16 = 16 * y_top;
      const std::uint32_t radius_16 = (x_16 * x_16 >> 16U) + (y_16 * y_16 >> 16U);
      result.contradictions += coarse == static_cast<std::int32_t>(radius_16) ? 0 : 1;
      result.largest_radius = std::max(result.largest_radius, radius_16);
      const bool inside = surely_inside(coarse, band);
      const bool outside = surely_outside(coarse, band);
      if (inside) {
        ++result.inside;
        const std::uint32_t far_x = std::min(x_top * cell_size + (cell_size - 1), rand_max);
        const std::uint32_t far_y = std::min(y_top * cell_size + (cell_size - 1), rand_max);
        result.contradictions += hit_by_doubles(far_x, far_y) ? 0 : 1;
      } else if (outside) {
        ++result.outside;
        result.contradictions += hit_by_doubles(x_top * cell_size, y_top * cell_size) ? 1 : 0;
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

// The largest R of any cell, which the kernels' 16-bit limits and the
// every-point bands rely on, is the one named.
TEST(CoarseCircleTest, TheLargestCoarseRadiusIsTheLargestOfAnyCell) {
  const cell_census cells = census(proven_band);
  EXPECT_EQ(static_cast<std::int32_t>(cells.largest_radius), largest_coarse_radius);
  const cell_census every_point = census(every_point_exact);
  EXPECT_EQ(every_point.near, 2048 * 2048);
}

// The proven band is as narrow as the cells allow: widening either sure
// side by one cell of R is caught.
TEST(CoarseCircleTest, TheCensusCatchesABandThatIsTooNarrow) {
  EXPECT_GT(census(near_circle_band{proven_band.inside_at_most + 1, proven_band.outside_above})
                .contradictions,
            0);
  EXPECT_GT(census(near_circle_band{proven_band.inside_at_most, proven_band.outside_above - 1})
                .contradictions,
            0);
  EXPECT_GT(census(near_circle_band{16383, 16383}).contradictions, 0);
}

TEST(ExactTest, EndpointsAndTheCircleItself) {
  EXPECT_TRUE(hit_by_doubles(rand_max, 0U));  // (1.0, 0.0) lies on the circle: a hit
  EXPECT_TRUE(hit_by_doubles(0U, rand_max));
  EXPECT_TRUE(hit_by_doubles(0U, 0U));
  // Decided in double precision, not in real numbers: 1 + 2^-62 rounds to 1.
  EXPECT_TRUE(hit_by_doubles(rand_max, 1U));
  // On the right edge, 1 + (y/M)^2 rounds to 1, a hit, up to where (y/M)^2
  // passes half an ulp of 1 (2^-53): there, y^2 * 2^53 passes M^2.  Found in
  // exact integers (the margin either side of the edge is far above rounding).
  constexpr std::uint64_t m_squared = std::uint64_t{rand_max} * rand_max;
  std::uint32_t last_rounded_away = 0;
  while ((std::uint64_t{last_rounded_away + 1} * (last_rounded_away + 1) << 53U) <= m_squared) {
    ++last_rounded_away;
  }
  EXPECT_TRUE(hit_by_doubles(rand_max, last_rounded_away)) << last_rounded_away;
  EXPECT_FALSE(hit_by_doubles(rand_max, last_rounded_away + 1)) << last_rounded_away;
  EXPECT_FALSE(hit_by_doubles(rand_max, 2147483U));
  EXPECT_FALSE(hit_by_doubles(rand_max, rand_max));
  // (1.0, 0.0) sits right on the circle, in a cell the exact test decides.
  const std::int32_t on_circle = coarse_radius2(rand_max >> 20U, 0U);
  EXPECT_FALSE(surely_inside(on_circle, proven_band));
  EXPECT_FALSE(surely_outside(on_circle, proven_band));
}

// The integer form must give hit_by_doubles()'s answer everywhere, and matters
// only near the circle: there, pairs one to three steps either side of it
// along y for x across the whole range, and the right and top edges, where
// double rounding turns real misses into hits and the integers must defer.
TEST(ExactTest, IntegerFormAgreesNextToTheCircle) {
  constexpr std::uint64_t m_squared = std::uint64_t{rand_max} * rand_max;
  int compared = 0;
  for (std::uint32_t x = 0; x <= rand_max - 524287U; x += 524287U) {
    const std::uint64_t room = m_squared - std::uint64_t{x} * x;
    auto on_circle = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(room)));
    while (on_circle * on_circle > room) {
      --on_circle;
    }
    while ((on_circle + 1) * (on_circle + 1) <= room) {
      ++on_circle;
    }
    for (std::uint64_t y = on_circle - std::min<std::uint64_t>(on_circle, 3);
         y <= std::min<std::uint64_t>(on_circle + 3, rand_max); ++y) {
      const auto y_value = static_cast<std::uint32_t>(y);
      EXPECT_EQ(hit_by_integers(x, y_value), hit_by_doubles(x, y_value)) << x << ", " << y;
      EXPECT_EQ(hit_by_integers(y_value, x), hit_by_doubles(y_value, x)) << y << ", " << x;
      ++compared;
    }
  }
  for (std::uint32_t from_axis = 0; from_axis <= 64; ++from_axis) {
    const std::array<std::array<std::uint32_t, 2>, 2> on_edges{
        {{rand_max, from_axis}, {from_axis, rand_max}}};
    for (const auto& [x, y] : on_edges) {
      EXPECT_EQ(hit_by_integers(x, y), hit_by_doubles(x, y)) << x << ", " << y;
    }
  }
  EXPECT_TRUE(hit_by_integers(rand_max, 1U));      // a real miss that rounds to a hit
  EXPECT_FALSE(hit_by_integers(0xFFFFFFFFU, 0U));  // beyond any rand_r value
  EXPECT_GT(compared, 4000 * 7);
}

// The pairs farthest from the circle at which the doubles and the integers
// disagree, found by tests/find_margin_pairs.cpp over every X (the worst on
// each side of the circle, and the next ones): here hit_by_integers()
// must defer to the doubles, so a rounding margin below any of these
// distances (1000, 600, 500, ...) fails.  No generator state's point comes
// this near the circle (tools/near_circle_search.cpp), so the kernels' exact
// test, which takes states, cannot be given these pairs.
TEST(ExactTest, IntegersDeferWhereTheyDisagreeWithDoublesFarthestFromTheCircle) {
  struct disagreement {
    std::uint32_t x;
    std::uint32_t y;
    std::int64_t excess;  // X^2 + Y^2 - M^2
  };
  constexpr std::array<disagreement, 5> farthest{{
      {1412044017U, 1617967153U, 1089},
      {2088958206U, 497935365U, 1052},
      {1010580568U, 1894838497U, 1024},
      {1288490213U, 1717986899U, 961},
      {72219823U, 2146268928U, -96},  // the farthest inside the circle that doubles miss
  }};
  constexpr auto m_squared = static_cast<std::int64_t>(std::uint64_t{max_value} * max_value);
  for (const auto& [x_value, y_value, excess] : farthest) {
    EXPECT_EQ(static_cast<std::int64_t>(std::uint64_t{x_value} * x_value +
                                        std::uint64_t{y_value} * y_value) -
                  m_squared,
              excess);
    const double x = static_cast<double>(x_value) / 2147483647.0;
    const double y = static_cast<double>(y_value) / 2147483647.0;
    const bool doubles_hit = x * x + y * y <= 1.0;
    EXPECT_NE(doubles_hit, excess <= 0) << x_value << ", " << y_value;
    EXPECT_EQ(hit_by_integers(x_value, y_value), doubles_hit) << x_value << ", " << y_value;
    EXPECT_EQ(hit_by_integers(y_value, x_value), doubles_hit) << y_value << ", " << x_value;
  }
}

}  // namespace
}  // namespace quorvane
