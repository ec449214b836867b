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

// The far distances: three steps (one call) times 2^0 .. 2^32.
constexpr int farthest_doubling = 32;

// The platform's map of one call, an affine map as every step is: where it
// takes state 0 is its increment, and state 1 one multiplier further.
lcg_step one_call_of(rand_r_function platform) {
  unsigned int from_zero = 0U;
  unsigned int from_one = 1U;
  platform(&from_zero);
  platform(&from_one);
  return {from_one - from_zero, from_zero};
}

bool jump_matches_stepping(rand_r_function platform, jump_function jump, std::uint32_t state) {
  unsigned int platform_state = state;
  for (int value = 1; value <= values_per_state; ++value) {
    platform(&platform_state);
    const auto steps = static_cast<std::uint64_t>(value) * lcg_steps_per_value;
    if (jump(state, steps) != platform_state) {
      return false;
    }
  }
  return true;
}

bool jump_matches_far(lcg_step call, jump_function jump, std::uint32_t state) {
  lcg_step doubled = call;
  for (int doubling = 0; doubling <= farthest_doubling; ++doubling) {
    const std::uint64_t steps = std::uint64_t{lcg_steps_per_value} << doubling;
    if (jump(state, steps) != apply(doubled, state)) {
      return false;
    }
    doubled = then(doubled, doubled);
  }
  return true;
}

}  // namespace

bool jump_ahead_matches(rand_r_function platform, jump_function jump) {
  const lcg_step call = one_call_of(platform);
  return std::ranges::all_of(check_states, [&](std::uint32_t state) {
    return jump_matches_stepping(platform, jump, state) && jump_matches_far(call, jump, state);
  });
}

bool generator_matches(rand_r_function platform) {
  return std::ranges::all_of(
      check_states, [platform](std::uint32_t state) { return matches_from(platform, state); });
}

}  // namespace quorvane
