#pragma once

// How a lane kernel shares streams among its lanes.
//
// One stream: the points that fill whole rounds are shared out in equal parts
// of successive points, one a lane, lane k drawing points k * n to
// k * n + n - 1 (n points a lane), one a round: each lane moves on by one
// point a round (lane_walks-inl.h).  The lanes' starts are n points apart,
// one jump of n points each.  What does not fill a whole round (fewer than
// `lanes` points) is the tail, drawn after the rounds' points from the state
// the O(log n) jump-ahead places.
//
// Many streams of one length (a run, stream_run.hpp): either lane k holds
// stream k of a group of lanes-many streams and the lanes advance by one
// point a round, or the lanes hold one point of lanes-many streams, the same
// point of each: the states of a point across the run's streams are an
// arithmetic progression, like the streams' starts, so a round then moves
// every lane on by `lanes` streams with one addition.
//
// A lane carries the first state of its next point's x value rather than the
// state before the point: that saves one jump per point, since the kernels
// look at the first state of each value first.
//
// The lane count is a run-time value: a scalable vector's width is known only
// on the processor that runs it.
//
// What takes a lane count, or lanes to fill, is always inlined into the
// kernel that calls it, so that it is compiled as that target's code: a
// scalable vector's lane count is known only there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernels/stream_run.hpp"
#include "quarter_circle.hpp"
#include "rand_r_generator.hpp"

namespace quorvane {

struct lane_plan {
  lcg_step lane_to_lane;  // from a lane's first point to the next lane's
  std::int32_t points_per_lane;
  std::uint32_t tail_state;
  std::int32_t tail_points;
};

[[gnu::always_inline]] constexpr lane_plan plan_lanes(std::uint32_t state, std::int32_t points,
                                                      std::int32_t lanes) {
  lane_plan plan{};
  points = points < 0 ? 0 : points;  // nothing is drawn for a count below 1
  plan.points_per_lane = points / lanes;
  plan.tail_points = points % lanes;
  const auto per_lane = static_cast<std::uint64_t>(plan.points_per_lane);
  plan.lane_to_lane = power(rand_r_lcg, per_lane * lcg_steps_per_point);
  const std::uint64_t lane_points = static_cast<std::uint64_t>(lanes) * per_lane;
  plan.tail_state = advance(state, lane_points * lcg_steps_per_point);
  return plan;
}

// From a point's state to the same state `k` points on, for each k below
// most_lanes_per_round: one jump each, so that filling lanes with successive
// points is no chain of dependent steps.
inline constexpr auto points_ahead = [] {
  std::array<lcg_step, most_lanes_per_round> jumps{};
  for (std::size_t points = 0; points < jumps.size(); ++points) {
    jumps.at(points) = power(to_next_point, points);
  }
  return jumps;
}();

// Lane k's starting value: the first state of the x value of the point
// where lane k's points begin, k jumps of `lane_to_lane` from the first.
// Eight chains of jumps side by side, each of eight lanes a step: a single
// chain would wait for each multiply before the next.
[[gnu::always_inline]] constexpr void fill_lane_x_first_states(
    std::uint32_t state, lcg_step lane_to_lane, std::span<std::uint32_t> lane_x_first_states) {
  constexpr std::size_t chains = 8;
  std::uint32_t x_first = apply(to_first_state_of_x, state);
  lcg_step by_chains{1U, 0U};
  for (std::size_t lane = 0; lane < lane_x_first_states.size(); ++lane) {
    if (lane < chains) {
      lane_x_first_states[lane] = x_first;
      x_first = apply(lane_to_lane, x_first);
      by_chains = then(by_chains, lane_to_lane);
    } else {
      lane_x_first_states[lane] = apply(by_chains, lane_x_first_states[lane - chains]);
    }
  }
}

// Lane k's starting value: first + k * step (mod 2^32).
[[gnu::always_inline]] constexpr void fill_lanes_in_progression(
    std::uint32_t first, std::uint32_t step, std::span<std::uint32_t> lane_x_first_states) {
  std::uint32_t lane_state = first;
  for (auto& lane_x_first_state : lane_x_first_states) {
    lane_x_first_state = lane_state;
    lane_state += step;
  }
}

// The first states of point `point`'s x value in each stream of a run, as a
// progression over the streams: the map from a stream's start to that state
// is affine, so it keeps the starts' progression with its multiplier times
// their stride.
struct lane_progression {
  std::uint32_t first;
  std::uint32_t step;
};

constexpr lane_progression x_first_states_of_point(stream_run run, std::int32_t point) {
  const auto steps = static_cast<std::uint64_t>(point) * lcg_steps_per_point;
  const lcg_step to_x_first = then(power(rand_r_lcg, steps), to_first_state_of_x);
  return {apply(to_x_first, run.first_state), to_x_first.multiplier * run.state_stride};
}

// The exact decision for the point whose x value's first state is `x_first`.
inline bool hit_from_x_first_state(std::uint32_t x_first) {
  const point_values values = values_from_x_first_state(x_first);
  return hit_by_integers(values.x, values.y);
}

}  // namespace quorvane
