#pragma once

// Deciding whether a pair of generator values lands inside the quarter circle.
//
// The decision that counts is exact_hit(): the reference arithmetic, one IEEE
// double operation at a time.  The lane kernels first try a cheaper test in
// single precision on the integer values and fall back to exact_hit() for
// every pair whose cheap result is too close to the circle to be trusted.

#include <cmath>
#include <cstdint>

namespace quorvane {

inline constexpr std::uint32_t rand_r_max = 2147483647U;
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

// The cheap test works on  t = fl(fl(X)^2) + fl(fl(Y)^2)  in single
// precision, where X and Y are the generator values and M = 2^31 - 1.
//
// Why the band below is safe, for every pair of values:
//  * exact_hit() computes (X^2 + Y^2) / M^2 * (1 + e), |e| <= 4.01 * 2^-53:
//    each square carries its coordinate's division rounding twice and its own
//    once, and the sum adds one more.  Its decision therefore equals the
//    real-number decision X^2 + Y^2 <= M^2 whenever
//    |X^2 + Y^2 - M^2| > 5 * 2^-53 * M^2, that is, beyond 2560.
//  * t is (X^2 + Y^2) * (1 + d), |d| <= 4.01 * 2^-24, by the same count with
//    the int-to-float conversion in place of the division (no overflow, no
//    subnormals: X^2 <= 2^62).
//  * So t <= (1 - 2^-20) * 2^62 implies X^2 + Y^2 < (1 - 7.1e-7) * 2^62, far
//    inside the circle, and t > (1 + 2^-20) * 2^62 implies
//    X^2 + Y^2 > (1 + 7.1e-7) * 2^62, far outside it: both are some 2^41 away
//    from M^2 = 2^62 - 2^32 + 1, against the 2560 where the reference might
//    disagree with the real-number decision.
// Everything in between, about 2 points in a million, is decided exactly.
struct near_circle_band {
  float low;   // t <= low: certainly a hit
  float high;  // t > high: certainly a miss
};

inline constexpr float two_to_62 = 4611686018427387904.0F;
inline constexpr float band_half_width = 1.0F / 1048576.0F;  // 2^-20
inline constexpr near_circle_band proven_band{two_to_62 * (1.0F - band_half_width),
                                              two_to_62*(1.0F + band_half_width)};

// The cheap test's measure of a point: fl(fl(X)^2) + fl(fl(Y)^2) in float.
inline float squared_radius_estimate(std::uint32_t x_value, std::uint32_t y_value) {
  const auto x = static_cast<float>(static_cast<std::int32_t>(x_value));
  const auto y = static_cast<float>(static_cast<std::int32_t>(y_value));
  return x * x + y * y;
}

inline bool surely_inside(float estimate, near_circle_band band) { return estimate <= band.low; }

inline bool surely_outside(float estimate, near_circle_band band) { return estimate > band.high; }

// A wider window around the band that needs a single comparison: it holds
// for every estimate in (low, high] and for some beyond, so what it lets
// through must still be sorted with surely_inside() and surely_outside().
// Scalar code uses it to keep the likely path free of a branch on the hit.
struct band_window {
  float center;
  float radius;
};

inline band_window window_around(near_circle_band band) {
  return {band.low * 0.5F + band.high * 0.5F, band.high - band.low};
}

inline bool within_window(float estimate, band_window window) {
  return std::fabs(estimate - window.center) <= window.radius;
}

enum class circle_side { inside, outside, near };

// Where the cheap test puts a point; `near` means exact_hit() must decide.
inline circle_side cheap_side(float estimate, near_circle_band band) {
  if (surely_inside(estimate, band)) {
    return circle_side::inside;
  }
  return surely_outside(estimate, band) ? circle_side::outside : circle_side::near;
}

}  // namespace quorvane
