#pragma once

// How a lane kernel shares one thread's stream among its lanes.
//
// The lanes hold the stream at successive points: in round r, lane k draws
// point r * Lanes + k, and all lanes advance together by one jump of `Lanes`
// points, a constant map computed once.  What does not fill a whole round
// (fewer than `Lanes` points) is the tail, drawn by the reference loop from
// the state after the last round, placed with the O(log n) jump-ahead.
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
  lcg_step round_jump;  // from a point to the point `Lanes` further on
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
  std::uint32_t lane_state = apply(to_first_state_of_x, state);
  for (auto& lane_x_first_state : plan.lane_x_first_states) {
    lane_x_first_state = lane_state;
    lane_state = apply(to_next_point, lane_state);
  }
  plan.round_jump = power(rand_r_lcg, std::uint64_t{Lanes} * lcg_steps_per_point);
  const std::uint64_t lane_points =
      std::uint64_t{Lanes} * static_cast<std::uint64_t>(plan.points_per_lane);
  plan.tail_state = advance(state, lane_points * lcg_steps_per_point);
  return plan;
}

// The exact decision for the point whose x value's first state is `x_first`.
inline bool exact_hit_from_x_first_state(std::uint32_t x_first) {
  const point_values values = values_from_x_first_state(x_first);
  return exact_hit(values.x, values.y);
}

}  // namespace quorvane
