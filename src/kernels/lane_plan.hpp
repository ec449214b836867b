#pragma once

// How a lane kernel shares one thread's stream among its lanes.
//
// The lanes hold the stream at successive points: in round r, lane k draws
// point r * lanes + k, and all lanes advance together by one jump of `lanes`
// points, a constant map computed once.  What does not fill a whole round
// (fewer than `lanes` points) is the tail, drawn by the reference loop from
// the state after the last round, placed with the O(log n) jump-ahead.
//
// A lane carries the first state of its next point's x value rather than the
// state before the point: that saves one jump per point, since the kernels
// look at the first state of each value first.
//
// The lane count is a run-time value: a scalable vector's width is known only
// on the processor that runs it.

#include <cstdint>
#include <span>

#include "quarter_circle.hpp"
#include "rand_r_generator.hpp"

namespace quorvane {

struct lane_plan {
  lcg_step round_jump;  // from a point to the point `lanes` further on
  std::int32_t points_per_lane;
  std::uint32_t tail_state;
  std::int32_t tail_points;
};

constexpr lane_plan plan_lanes(std::uint32_t state, std::int32_t points, std::int32_t lanes) {
  lane_plan plan{};
  points = points < 0 ? 0 : points;  // nothing is drawn for a count below 1
  plan.points_per_lane = points / lanes;
  plan.tail_points = points % lanes;
  const auto lane_count = static_cast<std::uint64_t>(lanes);
  plan.round_jump = power(rand_r_lcg, lane_count * lcg_steps_per_point);
  const std::uint64_t lane_points = lane_count * static_cast<std::uint64_t>(plan.points_per_lane);
  plan.tail_state = advance(state, lane_points * lcg_steps_per_point);
  return plan;
}

// Lane k's starting value: the first state of point k's x value.
constexpr void fill_lane_x_first_states(std::uint32_t state,
                                        std::span<std::uint32_t> lane_x_first_states) {
  std::uint32_t lane_state = apply(to_first_state_of_x, state);
  for (auto& lane_x_first_state : lane_x_first_states) {
    lane_x_first_state = lane_state;
    lane_state = apply(to_next_point, lane_state);
  }
}

// The exact decision for the point whose x value's first state is `x_first`.
inline bool hit_from_x_first_state(std::uint32_t x_first) {
  const point_values values = values_from_x_first_state(x_first);
  return hit_by_integers(values.x, values.y);
}

}  // namespace quorvane
