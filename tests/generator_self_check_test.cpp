#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "generator_self_check.hpp"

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
  const std::array<generator_case, 8> fakes{{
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
  }};
  for (const generator_case& fake : fakes) {
    EXPECT_FALSE(generator_matches(fake.generator)) << fake.name;
  }
}

}  // namespace
}  // namespace quorvane
