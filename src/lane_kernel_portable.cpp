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
#pragma GCC unroll 8
    for (std::uint32_t& lane_state : plan.lane_x_first_states) {
      const std::uint32_t x_first = lane_state;
      lane_state = apply(to_next_point, x_first);
      const std::int32_t coarse =
          coarse_radius2(top_bits_of_value(x_first),
                         top_bits_of_value(apply(x_first_state_to_y_first_state, x_first)));
      // Counted without a branch: a sure hit is about as likely as a coin
      // that lands heads four times in five, which no predictor guesses well.
      hits += static_cast<std::int32_t>(surely_inside(coarse, band));
      if (needs_exact_test(coarse, band)) [[unlikely]] {
        hits += static_cast<std::int32_t>(exact_hit_from_x_first_state(x_first));
      }
    }
  }
  return hits + count_hits_literal(plan.tail_state, plan.tail_points);
}

}  // namespace quorvane
