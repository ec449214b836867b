// rand_r_generator.hpp's arithmetic on every lane of a vector: the same
// steps, jumps, shifts and masks, so that the scalar and the vector forms
// cannot drift apart.  Included once per Highway target.

// Per-target include guard: the toggle lets each target's pass see the body.
#if defined(QUORVANE_KERNELS_RAND_R_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUORVANE_KERNELS_RAND_R_LANES_INL_H_
#undef QUORVANE_KERNELS_RAND_R_LANES_INL_H_
#else
#define QUORVANE_KERNELS_RAND_R_LANES_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

#include "rand_r_generator.hpp"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// apply(), lane by lane.
template <class D>
HWY_INLINE hn::Vec<D> apply_to_lanes(D d, lcg_step step, hn::Vec<D> states) {
  return hn::Add(hn::Mul(states, hn::Set(d, step.multiplier)), hn::Set(d, step.increment));
}

// rand_r_output(), lane by lane.
template <class D>
HWY_INLINE hn::Vec<D> rand_r_output_of_lanes(D d, hn::Vec<D> first, hn::Vec<D> second,
                                             hn::Vec<D> third) {
  const auto first_field =
      hn::And(hn::ShiftLeft<first_field_shift_left>(first), hn::Set(d, first_field_mask));
  const auto second_field =
      hn::And(hn::ShiftRight<second_field_shift_right>(second), hn::Set(d, second_field_mask));
  const auto third_field =
      hn::And(hn::ShiftRight<third_field_shift_right>(third), hn::Set(d, third_field_mask));
  return hn::Or(hn::Or(first_field, second_field), third_field);
}

// values_from_x_first_state(), lane by lane, one value at a time (scalable
// vectors cannot be returned in a struct).
template <class D>
HWY_INLINE hn::Vec<D> x_values_of_lanes(D d, hn::Vec<D> x_first) {
  return rand_r_output_of_lanes(d, x_first, apply_to_lanes(d, x_first_state_to[1], x_first),
                                apply_to_lanes(d, x_first_state_to[2], x_first));
}

template <class D>
HWY_INLINE hn::Vec<D> y_values_of_lanes(D d, hn::Vec<D> x_first) {
  return rand_r_output_of_lanes(d, apply_to_lanes(d, x_first_state_to[3], x_first),
                                apply_to_lanes(d, x_first_state_to[4], x_first),
                                apply_to_lanes(d, x_first_state_to[5], x_first));
}

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
