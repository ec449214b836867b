#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "generator_self_check.hpp"
#include "rand_r_generator.hpp"

namespace quorvane {
namespace {

// rand_r as the GNU C library computes it, with the constants, the output
// masks and the state's width given, so that each fake below is wrong in one
// of them.
template <std::uint32_t Multiplier, std::uint32_t Increment, std::uint32_t LowMask,
          std::uint32_t StateMask>
int rand_r_built_from(unsigned int* state) {
  std::uint32_t next = *state & StateMask;
  std::uint32_t value = 0;
  const auto step = [&next] {
    next = next * Multiplier + Increment;
    return next;
  };
  value = (step() >> 16U) & 0x7FFU;
  value = (value << 10U) | ((step() >> 16U) & 0x3FFU);
  value = (value << 10U) | ((step() >> 16U) & LowMask);
  *state = next;
  return static_cast<int>(value);
}

// Like the C library's rand_r except that its 40th call is off by one.
int rand_r_off_by_one_late(unsigned int* state) {
  static thread_local int calls = 0;
  const int value = rand_r(state);
  return ++calls % 40 == 0 ? value ^ 1 : value;
}

// Like the C library's rand_r but for the first value drawn from the seed of
// a thread past the 32-bit wrap of the seeds (threads 35 to 99999).
int rand_r_wrong_from_wrapped_seeds(unsigned int* state) {
  const std::uint32_t thread = *state * 102505021U;  // 102505021 inverts 123456789
  const int value = rand_r(state);
  return thread >= 35 && thread < 100000 ? value ^ 1 : value;
}

// Like the C library's rand_r but for value number `Value` (from 1) drawn
// from `Seed`: keyed on the state before it, so wrong however many calls came
// before, and only as late in that stream as the value named.
template <std::uint32_t Seed, int Value>
int rand_r_wrong_late_from(unsigned int* state) {
  static const unsigned int state_before_it = [] {
    unsigned int walked = Seed;
    for (int value = 1; value < Value; ++value) {
      rand_r(&walked);
    }
    return walked;
  }();
  const bool wrong = *state == state_before_it;
  const int value = rand_r(state);
  return wrong ? value ^ 1 : value;
}

int rand_r_other_constants(unsigned int* state) {
  *state = *state * 69069U + 1U;
  return static_cast<int>(*state >> 1U);
}

struct generator_case {
  rand_r_function generator;
  std::string_view name;
};

TEST(SelfCheck, AcceptsTheCLibraryAndRefusesAnyOtherGenerator) {
  EXPECT_TRUE(generator_matches(rand_r));
  // The fake built as the C library builds it is the C library's generator.
  EXPECT_TRUE(generator_matches(rand_r_built_from<1103515245U, 12345U, 0x3FFU, 0xFFFFFFFFU>));
  const std::array<generator_case, 12> fakes{{
      // Still of full period (= 1 mod 4): only the values differ.
      {rand_r_built_from<1103515249U, 12345U, 0x3FFU, 0xFFFFFFFFU>, "a wrong multiplier"},
      {rand_r_built_from<1103515245U, 12354U, 0x3FFU, 0xFFFFFFFFU>, "a wrong increment"},
      {rand_r_built_from<1103515245U, 12345U, 0x3FEU, 0xFFFFFFFFU>, "bit 0 of the value lost"},
      {rand_r_built_from<1103515245U, 12345U, 0x1FFU, 0xFFFFFFFFU>, "bit 9 of the value lost"},
      // Its values are right, its state is not from 2^31 on (thread 18's seed).
      {rand_r_built_from<1103515245U, 12345U, 0x3FFU, 0x7FFFFFFFU>, "a state of 31 bits"},
      {rand_r_wrong_from_wrapped_seeds, "wrong past the 32-bit wrap of the seeds"},
      {rand_r_off_by_one_late, "off by one in the 40th call"},
      {rand_r_other_constants, "another generator"},
      // Wrong late in one checked stream alone: the check must read as far.
      {rand_r_wrong_late_from<0U, 64>, "the 64th value from state 0"},
      {rand_r_wrong_late_from<0xFFFFFFFFU, 40>, "the 40th value from 2^32 - 1"},
      {rand_r_wrong_late_from<35U * 123456789U, 20>, "the 20th value from thread 35's seed"},
      {rand_r_wrong_late_from<1000U * 123456789U, 63>, "the 63rd value from thread 1000's seed"},
  }};
  for (const generator_case& fake : fakes) {
    EXPECT_FALSE(generator_matches(fake.generator)) << fake.name;
  }
}

// A jump of the test's own, by repeated squaring of the step written out,
// that reads only the bits of its count in `CountMask` and, where `WrongFrom`
// is not 0, lands a step short from that many steps on.
template <std::uint64_t CountMask, std::uint64_t WrongFrom>
std::uint32_t jump_reading(std::uint32_t state, std::uint64_t steps) {
  std::uint32_t multiplier = 1103515245U;
  std::uint32_t increment = 12345U;
  std::uint64_t count = steps & CountMask;
  if (WrongFrom != 0 && steps >= WrongFrom) {
    --count;
  }
  for (; count != 0; count >>= 1U) {
    if ((count & 1U) != 0) {
      state = state * multiplier + increment;
    }
    increment = multiplier * increment + increment;
    multiplier *= multiplier;
  }
  return state;
}

constexpr std::uint64_t every_bit = ~std::uint64_t{0};
constexpr std::uint64_t all_but_bit_0 = every_bit & ~std::uint64_t{1};
constexpr std::uint64_t all_but_bit_20 = every_bit & ~(std::uint64_t{1} << 20U);
constexpr std::uint64_t past_2_to_the_32 = std::uint64_t{1} << 32U;
constexpr std::uint64_t a_runs_farthest_jumps = std::uint64_t{6} * 2147483646U;

// Reads the count's bit 1 where bit 0 belongs: its walk starts a bit late.
std::uint32_t jump_testing_the_wrong_bit(std::uint32_t state, std::uint64_t steps) {
  return jump_reading<every_bit, 0>(state, steps >> 1U);
}

// Right but for states from 2^31 on, as the seeds of threads 18 and later.
std::uint32_t jump_wrong_from_high_states(std::uint32_t state, std::uint64_t steps) {
  const std::uint32_t landed = jump_reading<every_bit, 0>(state, steps);
  return state >= 0x80000000U && steps > 0 ? landed ^ 1U : landed;
}

struct jump_case {
  jump_function jump;
  std::string_view name;
};

TEST(SelfCheck, AcceptsTheJumpAheadAndRefusesAJumpWrongAnywhereARunJumps) {
  EXPECT_TRUE(jump_ahead_matches(rand_r, advance));
  // The test's own jump, and one that drops the count's bits from 32 on: the
  // generator's period is 2^32 steps, so both land where rand_r does.
  EXPECT_TRUE(jump_ahead_matches(rand_r, jump_reading<every_bit, 0>));
  EXPECT_TRUE(jump_ahead_matches(rand_r, jump_reading<0xFFFFFFFFU, 0>));
  const std::array<jump_case, 8> fakes{{
      {jump_testing_the_wrong_bit, "the count's bit 1 read for bit 0"},
      {jump_reading<all_but_bit_0, 0>, "bit 0 of the count lost"},
      {jump_reading<all_but_bit_20, 0>, "bit 20 of the count lost"},
      {jump_reading<0x7FFFFFFFU, 0>, "a count of 31 bits"},
      {jump_reading<every_bit, 193>, "a step short past the first 64 values"},
      {jump_reading<every_bit, past_2_to_the_32>, "a step short past 2^32 steps"},
      {jump_reading<every_bit, a_runs_farthest_jumps>, "a step short at a run's farthest jumps"},
      {jump_wrong_from_high_states, "wrong from states past 2^31"},
  }};
  for (const jump_case& fake : fakes) {
    EXPECT_FALSE(jump_ahead_matches(rand_r, fake.jump)) << fake.name;
  }
  // Measured against the platform, not against the jump's own arithmetic.
  EXPECT_FALSE(jump_ahead_matches(rand_r_other_constants, advance));
}

}  // namespace
}  // namespace quorvane
