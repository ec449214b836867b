#pragma once

// The generator stepped one transition at a time, the plainest statement of
// rand_r's recurrence, for the tests of the jumps built on it.

#include <cstdint>

namespace quorvane::testing_by_hand {

inline std::uint32_t step_one_by_one(std::uint32_t state, std::uint64_t steps) {
  for (std::uint64_t i = 0; i < steps; ++i) {
    state = state * 1103515245U + 12345U;
  }
  return state;
}

}  // namespace quorvane::testing_by_hand
