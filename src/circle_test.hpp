#pragma once

// Deciding whether a pair of generator values lands inside the quarter circle.
//
// The decision that counts is exact_hit(): the reference arithmetic, one IEEE
// double operation at a time.  The lane kernels first look at the top 11 bits
// of each value only, and hand every point whose coarse position cannot
// settle the question to exact_hit().

#include <cstdint>

namespace quorvane {

inline constexpr double rand_r_max_as_double = 2147483647.0;

// The reference test.  The coordinate is a true division: multiplying by the
// reciprocal differs in the last bit for some values and can move a point
// across the circle.  Each square and the sum round to double on their own
// (the build forbids contraction into a fused multiply-add).
inline bool exact_hit(std::uint32_t x_value, std::uint32_t y_value) {
  const double x = static_cast<double>(x_value) / rand_r_max_as_double;
  const double y = static_cast<double>(y_value) / rand_r_max_as_double;
  return x * x + y * y <= 1.0;
}

// The coarse test.  Write a value as X = 2^20 * H + L with H its top 11 bits
// (0 .. 2047) and 0 <= L < 2^20, and let Q = Hx^2 + Hy^2 for a point.  Then
//   2^40 * Q  <=  X^2 + Y^2  <  2^40 * (Q + 2 Hx + 2 Hy + 2)  <=  2^40 * (Q + 8190).
// exact_hit() rounds five times, each by at most 2^-53 relative, so it agrees
// with the real-number test X^2 + Y^2 <= M^2 (M = 2^31 - 1) whenever
// |X^2 + Y^2 - M^2| > 2560.  Hence, for every pair of values:
//  * Q <= 2^22 - 1 - 8190 = 4186113: X^2 + Y^2 < 2^40 * (2^22 - 1) = 2^62 - 2^40,
//    far below M^2 = 2^62 - 2^32 + 1: a hit;
//  * Q >= 2^22 = 4194304: X^2 + Y^2 >= 2^62 > M^2 + 2560: a miss;
//  * in between, about 1.5 points in a thousand: exact_hit() decides.
// exact_hit() is monotone in each value, so the claim can be checked for all
// 2048 x 2048 cells at their extreme corners; the tests do exactly that.
struct near_circle_band {
  std::int32_t inside_at_most;  // Q at or below: certainly a hit
  std::int32_t outside_above;   // Q above: certainly a miss
};

inline constexpr near_circle_band proven_band{4186113, 4194303};

// Q for a point whose values have top bits `x_top` and `y_top`.
constexpr std::int32_t coarse_radius2(std::uint32_t x_top, std::uint32_t y_top) {
  return static_cast<std::int32_t>(x_top * x_top + y_top * y_top);
}

// The two decisions the lane kernels make, lane by lane, on Q; a point that
// is neither surely inside nor surely outside goes to exact_hit().
constexpr bool surely_inside(std::int32_t coarse, near_circle_band band) {
  return coarse <= band.inside_at_most;
}

constexpr bool surely_outside(std::int32_t coarse, near_circle_band band) {
  return coarse > band.outside_above;
}

}  // namespace quorvane
