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

// The value rand_r returns, from the three states its call passes through.
constexpr std::uint32_t rand_r_output(std::uint32_t first, std::uint32_t second,
                                      std::uint32_t third) {
  return ((first << 4U) & 0x7FF00000U)      // bits 16..26 -> 20..30
         | ((second >> 6U) & 0x000FFC00U)   // bits 16..25 -> 10..19
         | ((third >> 16U) & 0x000003FFU);  // bits 16..25 ->  0..9
}

// The top 11 bits of a value (its bits 20..30) are bits 16..26 of the first
// state its call passes through: enough for a first look at a point without
// computing the other two states.
constexpr std::uint32_t top_bits_of_value(std::uint32_t first_state) {
  return (first_state >> 16U) & 0x7FFU;
}

// From the state before a point to the first state of its x value; from
// there, three steps to the first state of its y value, and six to the same
// position in the next point (or from any state to its next point's).
inline constexpr lcg_step to_first_state_of_x = rand_r_lcg;
inline constexpr lcg_step x_first_state_to_y_first_state = power(rand_r_lcg, lcg_steps_per_value);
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

// Each of the five later states is one jump from `x_first`, so that none
// waits for the one before it.
constexpr point_values values_from_x_first_state(std::uint32_t x_first) {
  constexpr lcg_step one = rand_r_lcg;
  constexpr lcg_step two = power(rand_r_lcg, 2);
  constexpr lcg_step four = power(rand_r_lcg, 4);
  constexpr lcg_step five = power(rand_r_lcg, 5);
  return {rand_r_output(x_first, apply(one, x_first), apply(two, x_first)),
          rand_r_output(apply(x_first_state_to_y_first_state, x_first), apply(four, x_first),
                        apply(five, x_first))};
}

}  // namespace quorvane
