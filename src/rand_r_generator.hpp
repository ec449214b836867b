#pragma once

// The C library's rand_r, as arithmetic we can inline, vectorise and jump.
//
// On the GNU C library, rand_r is a 32-bit linear congruential generator:
// each returned value costs three steps of  state = state * 1103515245 + 12345
// (mod 2^32), and the value is assembled from bits 16.. of the three new
// states (11 + 10 + 10 bits, so 0 .. 2^31 - 1).  The state transition, the
// output function and the jump-ahead are kept apart so that the lane kernels
// can use each on its own.  Whether this matches the platform is confirmed at
// run time (generator_self_check.hpp) before any fast path is trusted.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvane {

// An affine map  state -> multiplier * state + increment  (mod 2^32).
struct lcg_step {
  std::uint32_t multiplier;
  std::uint32_t increment;
};

inline constexpr lcg_step rand_r_lcg{1103515245U, 12345U};
inline constexpr int lcg_steps_per_value = 3;
inline constexpr int values_per_point = 2;
inline constexpr int lcg_steps_per_point = lcg_steps_per_value * values_per_point;

constexpr std::uint32_t apply(lcg_step step, std::uint32_t state) {
  return step.multiplier * state + step.increment;
}

// The map that applies `first`, then `second`.
constexpr lcg_step then(lcg_step first, lcg_step second) {
  return {second.multiplier * first.multiplier,
          second.multiplier * first.increment + second.increment};
}

// `step` applied `count` times, by repeated squaring: O(log count).
constexpr lcg_step power(lcg_step step, std::uint64_t count) {
  lcg_step result{1U, 0U};
  while (count != 0) {
    if ((count & 1U) != 0) {
      result = then(result, step);
    }
    step = then(step, step);
    count >>= 1U;
  }
  return result;
}

// The state `steps` transitions of rand_r's generator after `state`.
constexpr std::uint32_t advance(std::uint32_t state, std::uint64_t steps) {
  return apply(power(rand_r_lcg, steps), state);
}

// Where a value's three fields come from: bits 16.. of each state its call
// passes through, shifted into place and masked.  The lane kernels' vector
// form of rand_r_output() (kernels/rand_r_lanes-inl.h) uses the same numbers.
inline constexpr unsigned first_field_shift_left = 4U;  // bits 16..26 -> 20..30
inline constexpr std::uint32_t first_field_mask = 0x7FF00000U;
inline constexpr unsigned second_field_shift_right = 6U;  // bits 16..25 -> 10..19
inline constexpr std::uint32_t second_field_mask = 0x000FFC00U;
inline constexpr unsigned third_field_shift_right = 16U;  // bits 16..25 -> 0..9
inline constexpr std::uint32_t third_field_mask = 0x000003FFU;

// The value rand_r returns, from the three states its call passes through.
constexpr std::uint32_t rand_r_output(std::uint32_t first, std::uint32_t second,
                                      std::uint32_t third) {
  return ((first << first_field_shift_left) & first_field_mask) |
         ((second >> second_field_shift_right) & second_field_mask) |
         ((third >> third_field_shift_right) & third_field_mask);
}

// The top 11 bits of a value (its bits 20..30) are bits 16..26 of the first
// state its call passes through: enough for a first look at a point without
// computing the other two states.
inline constexpr unsigned top_bits_shift = 20U;

constexpr std::uint32_t top_bits_of_value(std::uint32_t first_state) {
  return (first_state >> (top_bits_shift - first_field_shift_left)) &
         (first_field_mask >> top_bits_shift);
}

// From the first state of a point's x value to each of the point's six
// states: one jump each, so that none waits for the one before it.
inline constexpr auto x_first_state_to = [] {
  std::array<lcg_step, lcg_steps_per_point> jumps{};
  for (std::size_t steps = 0; steps < jumps.size(); ++steps) {
    jumps.at(steps) = power(rand_r_lcg, steps);
  }
  return jumps;
}();

// From the state before a point to the first state of its x value; from
// there, three steps to the first state of its y value, and six to the same
// position in the next point (or from any state to its next point's).
inline constexpr lcg_step to_first_state_of_x = rand_r_lcg;
inline constexpr lcg_step x_first_state_to_y_first_state = x_first_state_to[lcg_steps_per_value];
inline constexpr lcg_step to_next_point = power(rand_r_lcg, lcg_steps_per_point);

// One rand_r call: returns the value and moves `state` on, as rand_r does.
constexpr std::uint32_t next_rand_r(std::uint32_t& state) {
  const std::uint32_t first = apply(rand_r_lcg, state);
  const std::uint32_t second = apply(rand_r_lcg, first);
  const std::uint32_t third = apply(rand_r_lcg, second);
  state = third;
  return rand_r_output(first, second, third);
}

// The x and y values of the point whose x value's first state is `x_first`.
struct point_values {
  std::uint32_t x;
  std::uint32_t y;
};

// Values and states numbered as in x_first_state_to: the x value from the
// states 0, 1, 2 jumps on, the y value from 3, 4, 5.
constexpr point_values values_from_x_first_state(std::uint32_t x_first) {
  const auto state = [x_first](std::size_t steps) {
    return apply(x_first_state_to.at(steps), x_first);
  };
  return {rand_r_output(state(0), state(1), state(2)), rand_r_output(state(3), state(4), state(5))};
}

}  // namespace quorvane
