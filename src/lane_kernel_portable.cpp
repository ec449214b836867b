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

// The exact decision for the point that starts at `point_state`.
bool exact_hit_at(std::uint32_t point_state) {
  const std::uint32_t x_value = next_rand_r(point_state);
  const std::uint32_t y_value = next_rand_r(point_state);
  return exact_hit(x_value, y_value);
}

}  // namespace

std::int32_t count_hits_portable(std::uint32_t state, std::int32_t points, near_circle_band band) {
  lane_plan<portable_lanes> plan = plan_lanes<portable_lanes>(state, points);
  std::int32_t hits = 0;
  for (std::int32_t round = 0; round < plan.points_per_lane; ++round) {
#pragma GCC unroll 8
    for (std::uint32_t& lane_state : plan.lane_states) {
      const std::uint32_t point_state = lane_state;
      lane_state = apply(to_next_point, point_state);
      const std::int32_t coarse =
          coarse_radius2(top_bits_of_value(apply(to_first_state_of_x, point_state)),
                         top_bits_of_value(apply(to_first_state_of_y, point_state)));
      // Counted without a branch: a sure hit is about as likely as a coin
      // that lands heads four times in five, which no predictor guesses well.
      hits += static_cast<std::int32_t>(surely_inside(coarse, band));
      if (needs_exact_test(coarse, band)) [[unlikely]] {
        hits += static_cast<std::int32_t>(exact_hit_at(point_state));
      }
    }
  }
  return hits + count_hits_literal(plan.tail_state, plan.tail_points);
}

}  // namespace quorvane
