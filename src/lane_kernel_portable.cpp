#include <cstddef>

#include "lane_kernels.hpp"
#include "lane_plan.hpp"
#include "literal_sampler.hpp"
#include "rand_r_generator.hpp"

namespace quorvane {

namespace {

// Enough independent streams to keep a core's multipliers busy while each
// stream waits on its own chain of generator steps.
constexpr std::size_t portable_lanes = 8;

}  // namespace

std::int32_t count_hits_portable(std::uint32_t state, std::int32_t points, near_circle_band band) {
  lane_plan<portable_lanes> plan = plan_lanes<portable_lanes>(state, points);
  const band_window window = window_around(band);
  std::int32_t hits = 0;
  for (std::int32_t round = 0; round < plan.points_per_lane; ++round) {
#pragma GCC unroll 8
    for (std::uint32_t& lane_state : plan.lane_states) {
      const std::uint32_t x_value = next_rand_r(lane_state);
      const std::uint32_t y_value = next_rand_r(lane_state);
      const float estimate = squared_radius_estimate(x_value, y_value);
      // Counted without a branch: a sure hit is as likely as a coin that
      // lands heads four times in five, which no predictor guesses well.
      // The one branch left is taken a few times in a million.
      const bool inside = surely_inside(estimate, band);
      hits += static_cast<std::int32_t>(inside);
      if (within_window(estimate, window)) [[unlikely]] {
        if (!inside && !surely_outside(estimate, band)) {
          hits += static_cast<std::int32_t>(exact_hit(x_value, y_value));
        }
      }
    }
  }
  return hits + count_hits_literal(plan.tail_state, plan.tail_points);
}

}  // namespace quorvane
