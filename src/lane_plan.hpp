#pragma once

// How a lane kernel shares one thread's stream among its lanes.
//
// Lane k walks its own contiguous slice of the stream, points
// [k * points_per_lane, (k + 1) * points_per_lane), so that each lane only
// ever moves forward by one point; the slice starts are placed once with the
// O(log n) jump-ahead.  What does not fill a whole
// round of lanes (fewer than `Lanes` points) is the tail, drawn by the
// reference loop.  Hits are a count, so the order of the points is free.
//
// A lane carries the first state of its next point's x value rather than the
// state before the point: that saves one jump per point, since the kernels
// look at the first state of each value first.

#include <array>
#include <cstddef>
#include <cstdint>

#include "circle_test.hpp"
#include "rand_r_generator.hpp"

namespace quorvane {

template <std::size_t Lanes>
struct lane_plan {
  std::array<std::uint32_t, Lanes> lane_x_first_states;
  std::int32_t points_per_lane;
  std::uint32_t tail_state;
  std::int32_t tail_points;
};

template <std::size_t Lanes>
constexpr lane_plan<Lanes> plan_lanes(std::uint32_t state, std::int32_t points) {
  lane_plan<Lanes> plan{};
  points = points < 0 ? 0 : points;  // nothing is drawn for a count below 1
  plan.points_per_lane = points / static_cast<std::int32_t>(Lanes);
  plan.tail_points = points % static_cast<std::int32_t>(Lanes);
  const lcg_step slice_jump =
      power(rand_r_lcg, static_cast<std::uint64_t>(plan.points_per_lane) * lcg_steps_per_point);
  for (auto& lane_state : plan.lane_x_first_states) {
    lane_state = apply(to_first_state_of_x, state);
    state = apply(slice_jump, state);
  }
  plan.tail_state = state;
  return plan;
}

// The exact decision for the point whose x value's first state is `x_first`.
inline bool exact_hit_from_x_first_state(std::uint32_t x_first) {
  const point_values values = values_from_x_first_state(x_first);
  return exact_hit(values.x, values.y);
}

}  // namespace quorvane
