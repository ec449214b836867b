#pragma once

// Deciding whether a pair of generator values lands inside the quarter circle.
//
// The decision that counts is hit_by_doubles(): the reference arithmetic,
// one IEEE double operation at a time.  The lane kernels first look at the
// top 11 bits of each value only, and hand every point whose coarse position
// cannot settle the question to the exact test.

#include <cstdint>

namespace quorvane {

inline constexpr std::uint32_t max_value = 2147483647U;  // RAND_MAX of the C library
inline constexpr auto rand_r_max_as_double = static_cast<double>(max_value);

// The reference test.  The coordinate is a true division: multiplying by the
// reciprocal differs in the last bit for some values and can move a point
// across the circle.  Each square and the sum round to double on their own
// (the build forbids contraction into a fused multiply-add).
inline bool hit_by_doubles(std::uint32_t x_value, std::uint32_t y_value) {
  const double x = static_cast<double>(x_value) / rand_r_max_as_double;
  const double y = static_cast<double>(y_value) / rand_r_max_as_double;
  return x * x + y * y <= 1.0;
}

// The margin of the integer test.  Each of hit_by_doubles()'s two terms
// meets at most four roundings (its division, twice over in the square; the
// square; the sum), each by at most 2^-53 relative, so the sum it compares is
// within (1 + 2^-53)^4 - 1, less than 4.0001 * 2^-53, of (X^2 + Y^2) / M^2
// (M = 2^31 - 1).  It therefore agrees with the real-number test
// X^2 + Y^2 <= M^2 whenever |X^2 + Y^2 - M^2| > 4.0001 * 2^-53 * M^2, which
// is below 2049; the margin of 2560 is wider still.  Where it holds the
// integers decide, without the two divisions; the pairs within the margin
// (about one in 10^15, and the values on the circle's edges) go to
// hit_by_doubles() itself.  The pairs where the two tests disagree lie within
// that bound: (1412044017, 1617967153), at X^2 + Y^2 - M^2 = 1089, is a hit
// by doubles and a miss by integers.  The tests pin such pairs, so that a
// margin lowered below them fails.
inline constexpr auto max_value_squared =
    static_cast<std::int64_t>(std::uint64_t{max_value} * max_value);
inline constexpr std::int64_t rounding_margin = 2560;

inline bool hit_by_integers(std::uint32_t x_value, std::uint32_t y_value) {
  const auto excess = static_cast<std::int64_t>(std::uint64_t{x_value} * x_value +
                                                std::uint64_t{y_value} * y_value) -
                      max_value_squared;
  if (x_value > max_value || y_value > max_value ||
      (excess >= -rounding_margin && excess <= rounding_margin)) [[unlikely]] {
    return hit_by_doubles(x_value, y_value);
  }
  return excess < 0;
}

// The coarse test.  Write a value as X = 2^20 * H + L with H its top 11 bits
// (0 .. 2047) and 0 <= L < 2^20; for a point let Q = Hx^2 + Hy^2 and
// R = floor(Hx^2 / 256) + floor(Hy^2 / 256), the coarse radius the kernels
// compute in 16 bits.  Then
//   256 R <= Q <= 256 R + 510   and   2^40 Q <= X^2 + Y^2 < 2^40 (Q + 2 Hx + 2 Hy + 2).
// With the rounding margin of hit_by_integers(), for every pair of values:
//  * R <= 16359: Q <= 4188414, so Hx + Hy <= sqrt(2 Q) < 2895 and
//    X^2 + Y^2 < 2^40 (4188414 + 5790) = 2^62 - 100 * 2^40, far below
//    M^2 = 2^62 - 2^32 + 1: a hit;
//  * R >= 16384: Q >= 2^22, X^2 + Y^2 >= 2^62 > M^2 + 2560: a miss;
//  * in between, 4789 of the 4194304 cells, 0.114 %; each cell holds the same
//    number of value pairs, so 0.114 % of the points: hit_by_doubles() decides.
// Neither limit can move by one: the tests sort all 2048 x 2048 cells with R
// and check each sure cell at its extreme corner (hit_by_doubles() is monotone in
// each value), and show that either limit moved by one is contradicted.
struct near_circle_band {
  std::int32_t inside_at_most;  // R at or below: certainly a hit
  std::int32_t outside_above;   // R above: certainly a miss
};

inline constexpr near_circle_band proven_band{16359, 16383};

// R for a point whose values have top bits `x_top` and `y_top`.
constexpr std::int32_t coarse_radius2(std::uint32_t x_top, std::uint32_t y_top) {
  return static_cast<std::int32_t>(x_top * x_top / 256 + y_top * y_top / 256);
}

// The largest R, where both values' top bits are 2047: 2 * floor(2047^2 / 256).
// A limit at or beyond it holds every point on its side.
inline constexpr std::int32_t largest_coarse_radius = coarse_radius2(2047, 2047);

// The band that settles no point by R: none is at or below -1, none above
// the largest int32, so every point goes to the exact test.
inline constexpr near_circle_band every_point_exact{-1, 2147483647};

// The two decisions the lane kernels make, lane by lane, on R; a point that
// is neither surely inside nor surely outside goes to hit_by_doubles().
constexpr bool surely_inside(std::int32_t coarse, near_circle_band band) {
  return coarse <= band.inside_at_most;
}

constexpr bool surely_outside(std::int32_t coarse, near_circle_band band) {
  return coarse > band.outside_above;
}

}  // namespace quorvane
