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
  std::int32_t hits = 0;
  for (std::int32_t round = 0; round < plan.points_per_lane; ++round) {
    for (std::uint32_t& lane_state : plan.lane_states) {
      const std::uint32_t x_value = next_rand_r(lane_state);
      const std::uint32_t y_value = next_rand_r(lane_state);
      const circle_side side = cheap_side(squared_radius_estimate(x_value, y_value), band);
      hits += static_cast<std::int32_t>(side == circle_side::inside);
      if (side == circle_side::near) [[unlikely]] {
        hits += static_cast<std::int32_t>(exact_hit(x_value, y_value));
      }
    }
  }
  return hits + count_hits_literal(plan.tail_state, plan.tail_points);
}

}  // namespace quorvane
