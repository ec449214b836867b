/*
 * Holds the generator, its jump-ahead and the division of a run among threads and lanes to plainer
 * computations: the C library's rand_r and a loop of single steps. One rand_r value takes three
 * steps and a point takes two values, so the expected states below are counted in sixes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kernels/lane_plan.hpp"
#include "rand_r_generator.hpp"
#include "team_split.hpp"

namespace quorvane {
namespace {

// Takes generator steps, not rand_r calls, and relies on unsigned arithmetic to reduce modulo
// 2^32. The time grows with the count, so huge jumps need another check.
std::uint32_t step_one_by_one(std::uint32_t state, std::uint64_t steps) {
  for (std::uint64_t i = 0; i < steps; ++i) {
    state = state * 1103515245U + 12345U;
  }
  return state;
}

// A spread of starting states: the extremes, thread seeds past both wraps,
// and a Weyl sequence over the whole 32-bit range.
std::vector<std::uint32_t> sample_states() {
  std::vector<std::uint32_t> states{0U, 1U, 0x7FFFFFFFU, 0x80000000U, 0xFFFFFFFFU};
  for (std::int32_t thread : {1, 17, 18, 34, 35, 36, 63, 64, 1000, 29999}) {
    // The cast comes before the product because a signed one would overflow from thread 18 on.
    states.push_back(static_cast<std::uint32_t>(thread) * 123456789U);
  }
  std::uint32_t weyl = 0;
  for (int i = 0; i < 4000; ++i) {
    // The increment is odd, so the sums do not repeat within 2^32 additions.
    weyl += 0x9E3779B9U;
    states.push_back(weyl);
  }
  return states;
}

TEST(Generator, ReproducesTheCLibraryRandR) {
  for (const std::uint32_t start : sample_states()) {
    std::uint32_t ours = start;
    unsigned int theirs = start;
    for (int value = 0; value < 50; ++value) {
      const auto expected = static_cast<std::uint32_t>(rand_r(&theirs));
      ASSERT_EQ(next_rand_r(ours), expected) << "state " << start << " value " << value;
      // The state is compared too, since a wrong one might show in the values only at a later
      // call.
      ASSERT_EQ(ours, theirs) << "state " << start << " value " << value;
    }
  }
}

TEST(Generator, AdvanceMatchesSteppingOneByOne) {
  for (const std::uint64_t steps :
       {0ULL, 1ULL, 2ULL, 3ULL, 6ULL, 7ULL, 64ULL, 191ULL, 1000ULL, 123457ULL, 6000006ULL}) {
    for (const std::uint32_t start : {0U, 0xFFFFFFFFU, 123456789U * 40U, 0xDEADBEEFU}) {
      EXPECT_EQ(advance(start, steps), step_one_by_one(start, steps))
          << "state " << start << " steps " << steps;
    }
  }
}

TEST(Generator, AdvanceHonoursTheFullPeriodAndAddsJumps) {
  // 1103515245 = 1 (mod 4) and 12345 is odd: the period is exactly 2^32.
  constexpr std::uint64_t period = std::uint64_t{1} << 32;
  for (const std::uint32_t start : {0U, 0xFFFFFFFFU, 0xDEADBEEFU}) {
    EXPECT_EQ(advance(start, period), start);
    // Whole periods cancel out, leaving 17 steps that the slow loop can check.
    EXPECT_EQ(advance(start, 5 * period + 17), step_one_by_one(start, 17));
    // A shorter period would be a power of two dividing 2^31, so it would bring the state back
    // here.
    EXPECT_NE(advance(start, period / 2), start);
    const std::uint64_t big = (std::uint64_t{1} << 40) + 12345;
    const std::uint64_t other = (std::uint64_t{1} << 33) + 7;
    EXPECT_EQ(advance(advance(start, big), other), advance(start, big + other));
  }
  static_assert(advance(0U, 1) == 12345U, "the jump-ahead is usable at compile time");
}

TEST(Generator, PointJumpsLandOnTheStatesTheCallsPassThrough) {
  for (const std::uint32_t start : sample_states()) {
    std::uint32_t state = start;
    const std::uint32_t x_value = next_rand_r(state);
    const std::uint32_t after_x = state;
    const std::uint32_t y_value = next_rand_r(state);
    // Counted from start, x's first state is step 1, y's is step 4, and the next point begins from
    // the state after step 6.
    const std::uint32_t x_first = apply(to_first_state_of_x, start);
    const std::uint32_t y_first = apply(x_first_state_to_y_first_state, x_first);
    EXPECT_EQ(x_first, step_one_by_one(start, 1)) << start;
    EXPECT_EQ(y_first, step_one_by_one(after_x, 1)) << start;
    // The first of a value's three steps alone gives its top 11 bits, so they are known before the
    // other two are taken.
    EXPECT_EQ(top_bits_of_value(x_first), x_value >> 20U) << start;
    EXPECT_EQ(top_bits_of_value(y_first), y_value >> 20U) << start;
    EXPECT_EQ(apply(to_next_point, start), state) << start;
    // The same six-step jump works from any state: from x's first state it reaches the next
    // point's.
    EXPECT_EQ(apply(to_next_point, x_first), step_one_by_one(state, 1)) << start;
    const point_values values = values_from_x_first_state(x_first);
    EXPECT_EQ(values.x, x_value) << start;
    EXPECT_EQ(values.y, y_value) << start;
  }
}

TEST(LanePlan, LanesHoldSuccessivePointsAndTheTailFollowsTheRounds) {
  struct plan_case {
    std::int32_t points;
    std::int32_t per_lane;
    std::int32_t tail;
  };
  // Eleven points on four lanes give 11 / 4 = 2 each and a tail of 3. Fewer points than lanes are
  // all tail, and a negative count gives neither.
  for (const plan_case c : {plan_case{0, 0, 0}, plan_case{-9, 0, 0}, plan_case{3, 0, 3},
                            plan_case{4, 1, 0}, plan_case{11, 2, 3}, plan_case{400, 100, 0}}) {
    const std::uint32_t start = 0xFFFFFFFFU;
    const lane_plan plan = plan_lanes(start, c.points, 4);
    EXPECT_EQ(plan.points_per_lane, c.per_lane) << c.points;
    EXPECT_EQ(plan.tail_points, c.tail) << c.points;
    std::array<std::uint32_t, 4> lane_x_first_states{};
    fill_lane_x_first_states(start, lane_x_first_states);
    for (std::uint64_t lane = 0; lane < 4; ++lane) {
      // Lane 3 begins at point 3, so its first x state is 3 * 6 + 1 = 19 steps from start.
      EXPECT_EQ(lane_x_first_states.at(lane), step_one_by_one(start, lane * 6 + 1)) << c.points;
    }
    // A round is four lanes of one point, six steps each.
    EXPECT_EQ(apply(plan.round_jump, 12345U), step_one_by_one(12345U, 24)) << c.points;
    // This is the plain state before a call, without the extra step the lanes have. For 11 points
    // it lies 4 * 2 * 6 = 48 steps on.
    EXPECT_EQ(plan.tail_state, step_one_by_one(start, 4ULL * c.per_lane * 6)) << c.points;
  }
}

TEST(TeamSplit, SeedsWrapAsUnsignedProducts) {
  EXPECT_EQ(thread_seed(0), 0U);
  EXPECT_EQ(thread_seed(17), 2098765413U);  // still below 2^31
  EXPECT_EQ(thread_seed(18), 2222222202U);  // past the signed range
  EXPECT_EQ(thread_seed(35), 26020319U);    // 4320987615 - 2^32
  EXPECT_EQ(thread_seed(64), 3606267200U);  // 7901234496 - 2^32
}

TEST(TeamSplit, EveryPositiveCountIsDrawnExactlyOnce) {
  for (const std::int32_t team : {1, 2, 3, 4, 7, 40, 64, 30000}) {
    for (const std::int32_t npoints : {1, 2, 3, 10, 99, 100000, 2147483647}) {
      // Summed in 64 bits, so that quotas that are too large show as a wrong total instead of
      // overflowing.
      std::int64_t drawn = 0;
      std::int32_t smallest = npoints;
      std::int32_t largest = 0;
      for (std::int32_t thread = 0; thread < team; ++thread) {
        const std::int32_t quota = thread_quota(npoints, team, thread);
        drawn += quota;
        smallest = std::min(smallest, quota);
        largest = std::max(largest, quota);
      }
      EXPECT_EQ(drawn, npoints) << npoints << " on " << team;
      // Ten samples on four threads must split into quotas of 2 and 3, and with more threads than
      // samples the quotas are 0 and 1.
      EXPECT_LE(largest - smallest, 1) << npoints << " on " << team;
    }
  }
}

TEST(TeamSplit, ZeroAndNegativeCountsDrawNothing) {
  // The lowest value is written as a difference because 2147483648 does not fit an int.
  for (const std::int32_t npoints : {0, -1, -5, -2147483647 - 1}) {
    for (const std::int32_t team : {1, 3, 4, 64}) {
      for (std::int32_t thread = 0; thread < team; ++thread) {
        // A quota may be negative, so code that uses one must take anything below 1 as no samples,
        // as plan_lanes does for -9.
        EXPECT_LE(thread_quota(npoints, team, thread), 0) << npoints << " on " << team;
      }
    }
  }
}

}  // namespace
}  // namespace quorvane
