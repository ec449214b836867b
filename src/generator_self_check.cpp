#include "generator_self_check.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "rand_r_generator.hpp"
#include "team_split.hpp"

namespace quorvane {

namespace {

// 64 values from each state cover 192 generator steps: every output bit of
// every step position, from states that exercise the carry into bit 31.
constexpr int values_per_state = 64;

constexpr std::array<std::uint32_t, 8> check_states{
    0U,
    0xFFFFFFFFU,
    thread_seed(1),
    thread_seed(17),
    thread_seed(18),
    thread_seed(35),
    thread_seed(63),
    thread_seed(1000),
};

bool matches_from(rand_r_function platform, std::uint32_t state) {
  unsigned int platform_state = state;
  for (int value = 0; value < values_per_state; ++value) {
    const auto expected = static_cast<std::uint32_t>(platform(&platform_state));
    if (next_rand_r(state) != expected || state != platform_state) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool generator_matches(rand_r_function platform) {
  return std::ranges::all_of(
      check_states, [platform](std::uint32_t state) { return matches_from(platform, state); });
}

}  // namespace quorvane
