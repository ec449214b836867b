/*
 * Checks the generator against two independent sources: the C library's rand_r for values and
 * states, and single steps taken by hand for the jump-ahead. Jumps too long to step through are
 * checked by the arithmetic of the period instead. The last test ties the two together, comparing
 * the jumps within and between points with the states that successive next_rand_r calls leave
 * behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "rand_r_generator.hpp"
#include "stepping_by_hand.hpp"

namespace quorvane {
namespace {

using testing_by_hand::step_one_by_one;

// A spread of starting states: the extremes, thread seeds past both wraps,
// and a Weyl sequence over the whole 32-bit range.
std::vector<std::uint32_t> sample_states() {
  std::vector<std::uint32_t> states{0U, 1U, 0x7FFFFFFFU, 0x80000000U, 0xFFFFFFFFU};
  for (std::int32_t thread : {1, 17, 18, 34, 35, 36, 63, 64, 1000, 29999}) {
    // The multiplication is unsigned so that it wraps: thread 35 gives 4320987615, which becomes
    // 26020319 modulo 2^32.
    states.push_back(static_cast<std::uint32_t>(thread) * 123456789U);
  }
  std::uint32_t weyl = 0;
  for (int i = 0; i < 4000; ++i) {
    // The increment is odd, so no state repeats within the sequence.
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
      // Comparing the state as well as the value catches a wrong bit that the value does not show.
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
    // Whole periods drop out, leaving 17 steps, few enough to take by hand.
    EXPECT_EQ(advance(start, 5 * period + 17), step_one_by_one(start, 17));
    // Given the return after 2^32 steps, a shorter cycle would have a power of two as its length
    // and so divide 2^31; this one check rules them all out.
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
    // Must be copied between the two calls, since next_rand_r moves state on by three steps each
    // time.
    const std::uint32_t after_x = state;
    const std::uint32_t y_value = next_rand_r(state);
    const std::uint32_t x_first = apply(to_first_state_of_x, start);
    const std::uint32_t y_first = apply(x_first_state_to_y_first_state, x_first);
    EXPECT_EQ(x_first, step_one_by_one(start, 1)) << start;
    EXPECT_EQ(y_first, step_one_by_one(after_x, 1)) << start;
    // A 31-bit value shifted right by 20 leaves its top 11 bits, and these come from the first of
    // its three steps alone.
    EXPECT_EQ(top_bits_of_value(x_first), x_value >> 20U) << start;
    EXPECT_EQ(top_bits_of_value(y_first), y_value >> 20U) << start;
    EXPECT_EQ(apply(to_next_point, start), state) << start;
    // The same jump works from the middle of a point: it leads from the first state of one x to
    // the first state of the next.
    EXPECT_EQ(apply(to_next_point, x_first), step_one_by_one(state, 1)) << start;
    const point_values values = values_from_x_first_state(x_first);
    EXPECT_EQ(values.x, x_value) << start;
    EXPECT_EQ(values.y, y_value) << start;
  }
}

}  // namespace
}  // namespace quorvane
