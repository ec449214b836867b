// The lane kernel, written once in Highway's portable vector operations and
// compiled once per instruction set: lane_kernel_targets.cpp includes this file
// again for every target foreach_target.h selects, each time into that
// target's namespace and under its code-generation attributes.

// Per-target include guard: the toggle lets each target's pass see the body.
#if defined(QUORVANE_KERNELS_LANE_KERNEL_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUORVANE_KERNELS_LANE_KERNEL_INL_H_
#undef QUORVANE_KERNELS_LANE_KERNEL_INL_H_
#else
#define QUORVANE_KERNELS_LANE_KERNEL_INL_H_
#endif

#include <hwy/highway.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "circle_test.hpp"
#include "kernels/lane_plan.hpp"
#include "kernels/literal_sampler.hpp"
#include "rand_r_generator.hpp"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

using state_tag = hn::ScalableTag<std::uint32_t>;
using state_vector = hn::Vec<state_tag>;
using count_tag = hn::RebindToSigned<state_tag>;
using count_vector = hn::Vec<count_tag>;
using near_mask = hn::Mask<count_tag>;

// Independent vectors hide the latency of each vector's chain of jumps.
inline constexpr std::size_t vectors_per_round = 4;
inline constexpr std::size_t max_lanes_per_vector = hn::MaxLanes(state_tag());

// apply() on every lane.
HWY_INLINE state_vector apply_to_lanes(state_vector multiplier, state_vector increment,
                                       state_vector states) {
  return hn::Add(hn::Mul(states, multiplier), increment);
}

// coarse_radius2() on every lane: x's top bits in each lane's low 16-bit half,
// y's in its high half (where they already stand in the state), and one
// widening multiply-add of the halves gives Hx^2 + Hy^2.
HWY_INLINE count_vector coarse_radius2_of_lanes(state_vector x_first_states,
                                                state_vector y_first_states) {
  const count_tag counts;
#if HWY_TARGET == HWY_SCALAR
  // A single 32-bit lane cannot be viewed as 16-bit halves here.
  return hn::Set(counts, coarse_radius2(top_bits_of_value(hn::GetLane(x_first_states)),
                                        top_bits_of_value(hn::GetLane(y_first_states))));
#else
  const state_tag states;
  const hn::Repartition<std::int16_t, state_tag> halves;
  const state_vector x_top = hn::And(hn::ShiftRight<16>(x_first_states), hn::Set(states, 0x7FFU));
  const state_vector y_top_high = hn::And(y_first_states, hn::Set(states, 0x07FF0000U));
  const auto packed = hn::BitCast(halves, hn::Or(x_top, y_top_high));
  count_vector odd_products = hn::Zero(counts);
  const count_vector even_products =
      hn::ReorderWidenMulAccumulate(counts, packed, packed, hn::Zero(counts), odd_products);
  return hn::RearrangeToOddPlusEven(even_products, odd_products);
#endif
}

// The exact test for the lanes set in `near`.  Kept out of line: it runs for
// a few points in a thousand and would otherwise crowd the loop's registers.
static HWY_NOINLINE std::int32_t exact_hits_of_lanes(state_vector x_first_states, near_mask near) {
  const state_tag states;
  const count_tag counts;
  std::array<std::uint32_t, max_lanes_per_vector> lane_states{};
  std::array<std::int32_t, max_lanes_per_vector> lane_is_near{};
  hn::StoreU(x_first_states, states, lane_states.data());
  hn::StoreU(hn::VecFromMask(counts, near), counts, lane_is_near.data());
  std::int32_t hits = 0;
  for (std::size_t lane = 0; lane < hn::Lanes(states); ++lane) {
    if (lane_is_near[lane] != 0) {
      hits += static_cast<std::int32_t>(exact_hit_from_x_first_state(lane_states[lane]));
    }
  }
  return hits;
}

// Every lane steps through the first state of each point's x value: two
// jumps a point, one to y's first state and one to its next point.  The
// coarse test settles all but a few points in a thousand; those go to the
// exact test.  Sure hits are counted as rounds minus lanes not surely inside.
// The whole stream: the lanes, then the tail by the reference loop.
static HWY_NOINLINE std::int32_t count_stream_hits_with_lanes(std::uint32_t state,
                                                              std::int32_t points,
                                                              near_circle_band band) {
  const state_tag states;
  const count_tag counts;
  const std::size_t vector_lanes = hn::Lanes(states);
  const auto lanes = static_cast<std::int32_t>(vector_lanes * vectors_per_round);
  const lane_plan plan = plan_lanes(state, points, lanes);

  std::array<std::uint32_t, max_lanes_per_vector * vectors_per_round> first_states{};
  fill_lane_x_first_states(state, std::span(first_states.data(), static_cast<std::size_t>(lanes)));
  // Named vectors rather than an array: scalable vectors cannot be array elements.
  state_vector states_0 = hn::LoadU(states, first_states.data());
  state_vector states_1 = hn::LoadU(states, first_states.data() + vector_lanes);
  state_vector states_2 = hn::LoadU(states, first_states.data() + 2 * vector_lanes);
  state_vector states_3 = hn::LoadU(states, first_states.data() + 3 * vector_lanes);
  count_vector not_inside_0 = hn::Zero(counts);
  count_vector not_inside_1 = hn::Zero(counts);
  count_vector not_inside_2 = hn::Zero(counts);
  count_vector not_inside_3 = hn::Zero(counts);

  const state_vector to_next_multiplier = hn::Set(states, plan.round_jump.multiplier);
  const state_vector to_next_increment = hn::Set(states, plan.round_jump.increment);
  const state_vector x_to_y_multiplier = hn::Set(states, x_first_state_to_y_first_state.multiplier);
  const state_vector x_to_y_increment = hn::Set(states, x_first_state_to_y_first_state.increment);
  const count_vector inside_at_most = hn::Set(counts, band.inside_at_most);
  const count_vector outside_above = hn::Set(counts, band.outside_above);
  std::int32_t exact_hits = 0;

  const auto step = [&](state_vector& lane_states, count_vector& not_inside) HWY_ATTR {
    const state_vector x_first = lane_states;
    lane_states = apply_to_lanes(to_next_multiplier, to_next_increment, x_first);
    const count_vector coarse = coarse_radius2_of_lanes(
        x_first, apply_to_lanes(x_to_y_multiplier, x_to_y_increment, x_first));
    const near_mask beyond_inside = hn::Gt(coarse, inside_at_most);
    const near_mask outside = hn::Gt(coarse, outside_above);
    // A true comparison is all ones, -1 as an integer.
    not_inside = hn::Sub(not_inside, hn::VecFromMask(counts, beyond_inside));
    const near_mask near = hn::AndNot(outside, beyond_inside);
    if (!hn::AllFalse(counts, near)) [[unlikely]] {
      exact_hits += exact_hits_of_lanes(x_first, near);
    }
  };
  for (std::int32_t round = 0; round < plan.points_per_lane; ++round) {
    step(states_0, not_inside_0);
    step(states_1, not_inside_1);
    step(states_2, not_inside_2);
    step(states_3, not_inside_3);
  }

  // Each lane counts at most points_per_lane, so no sum here can overflow.
  const count_vector not_inside =
      hn::Add(hn::Add(not_inside_0, not_inside_1), hn::Add(not_inside_2, not_inside_3));
  const std::int32_t sure_hits =
      plan.points_per_lane * lanes - hn::GetLane(hn::SumOfLanes(counts, not_inside));
  return sure_hits + exact_hits + count_hits_literal(plan.tail_state, plan.tail_points);
}

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
