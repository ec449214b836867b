/*
 * Checks the plan that splits one random stream over parallel lanes against a generator stepped
 * one state at a time. A plan is made first, its lane-to-lane jump then fills the first state of
 * each lane, and both are compared with the plainly stepped sequence. The state after the last
 * whole round must be where the leftover points begin.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "kernels/lane_plan.hpp"
#include "rand_r_generator.hpp"
#include "stepping_by_hand.hpp"

namespace quorvane {
namespace {

using testing_by_hand::step_one_by_one;

TEST(LanePlan, LanesHoldRunsOfSuccessivePointsAndTheTailFollowsTheRounds) {
  struct plan_case {
    std::int32_t points;
    std::int32_t per_lane;
    std::int32_t tail;
  };
  for (const plan_case c : {plan_case{0, 0, 0}, plan_case{-9, 0, 0}, plan_case{3, 0, 3},
                            plan_case{4, 1, 0}, plan_case{11, 2, 3}, plan_case{400, 100, 0}}) {
    const std::uint32_t start = 0xFFFFFFFFU;
    const lane_plan plan = plan_lanes(start, c.points, 4);
    EXPECT_EQ(plan.points_per_lane, c.per_lane) << c.points;
    EXPECT_EQ(plan.tail_points, c.tail) << c.points;
    // Lane k starts at point k * per_lane: the first of that point's six steps.
    std::array<std::uint32_t, 4> lane_x_first_states{};
    fill_lane_x_first_states(start, plan.lane_to_lane, lane_x_first_states);
    for (std::uint64_t lane = 0; lane < 4; ++lane) {
      const std::uint64_t first_point = lane * static_cast<std::uint64_t>(c.per_lane);
      // With 11 points in 4 lanes each lane takes 2, so lane 3 starts at point 6, the state after
      // 37 steps.
      EXPECT_EQ(lane_x_first_states.at(lane), step_one_by_one(start, first_point * 6 + 1))
          << c.points;
    }
    // No extra step here: for 11 points the tail follows 48 steps, and with no whole round it is
    // the start itself.
    EXPECT_EQ(plan.tail_state, step_one_by_one(start, 4ULL * c.per_lane * 6)) << c.points;
  }
}

// Past the eighth lane the starts come from eight chains of jumps at once.
TEST(LanePlan, EveryLaneOfAWideRoundStartsWhereItsRunBegins) {
  constexpr std::size_t lanes = 21;
  const std::uint32_t start = 987654321U;
  // 107 points give 5 to each lane and leave 2.
  const lane_plan plan = plan_lanes(start, 21 * 5 + 2, static_cast<std::int32_t>(lanes));
  ASSERT_EQ(plan.points_per_lane, 5);
  std::array<std::uint32_t, lanes> lane_x_first_states{};
  fill_lane_x_first_states(start, plan.lane_to_lane, lane_x_first_states);
  for (std::uint64_t lane = 0; lane < lanes; ++lane) {
    EXPECT_EQ(lane_x_first_states.at(lane), step_one_by_one(start, lane * 5 * 6 + 1)) << lane;
  }
}

}  // namespace
}  // namespace quorvane
