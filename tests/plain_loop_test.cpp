#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>

#include "plain_loop.hpp"
#include "stepping_by_hand.hpp"

namespace quorvane {
namespace {

// glibc's rand_r written out by hand: three steps of the generator, whose
// bits 16..26, 16..25 and 16..25 make one 31-bit value.
std::uint32_t rand_r_by_hand(std::uint32_t& state) {
  std::uint32_t value = 0;
  for (const std::uint32_t width_bits : {11U, 10U, 10U}) {
    state = testing_by_hand::step_one_by_one(state, 1);
    value = (value << width_bits) ^ ((state >> 16U) & ((1U << width_bits) - 1U));
  }
  return value;
}

// The hits of `points` points from `state`: x then y, each value scaled to
// [0, 1] by 2147483647, a hit on or inside the unit circle.
std::int32_t hits_by_hand(std::uint32_t state, std::int32_t points) {
  std::int32_t hits = 0;
  for (std::int32_t point = 0; point < points; ++point) {
    const double x = static_cast<double>(rand_r_by_hand(state)) / 2147483647.0;
    const double y = static_cast<double>(rand_r_by_hand(state)) / 2147483647.0;
    const double squared_radius = x * x + y * y;
    hits += squared_radius <= 1.0 ? 1 : 0;
  }
  return hits;
}

TEST(PlainLoop, HandWrittenRandRIsTheCLibrarysOwn) {
  for (const std::uint32_t start : {0U, 1U, 123456789U, 0xDEADBEEFU, 0xFFFFFFFFU}) {
    std::uint32_t ours = start;
    unsigned int theirs = start;
    for (int value = 0; value < 1000; ++value) {
      ASSERT_EQ(rand_r_by_hand(ours), static_cast<std::uint32_t>(rand_r(&theirs)))
          << "state " << start << " value " << value;
    }
  }
}

// Thread seeds before and past the wrap of 2^32, the extremes, and counts
// below zero, of nothing, of one point, of an odd number and of many.
TEST(PlainLoop, CountsWhatTheHandWrittenLoopCounts) {
  constexpr std::array<std::uint32_t, 6> starts{0U,        1U,          123456789U,
                                                26020319U, 0x80000000U, 0xFFFFFFFFU};
  constexpr std::array<std::int32_t, 9> lengths{-2147483647 - 1, -1, 0, 1, 2, 3, 17, 1001, 250007};
  for (const std::uint32_t start : starts) {
    for (const std::int32_t points : lengths) {
      EXPECT_EQ(count_plain_loop_hits(start, points), hits_by_hand(start, points))
          << "state " << start << ", " << points << " points";
    }
  }
}

}  // namespace
}  // namespace quorvane
