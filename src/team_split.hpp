#pragma once

// How a run's samples and seeds are shared out among the threads of a team.

#include <cstdint>

namespace quorvane {

// Each thread's stream starts from a seed that depends on its number alone,
// so a run is reproducible for a given sample count and team.  The product
// wraps modulo 2^32 from thread 35 on, which is intended.
constexpr std::uint32_t thread_seed(std::int32_t thread) {
  return static_cast<std::uint32_t>(thread) * 123456789U;
}

// The samples thread `thread` of a team of `team` draws.  The first
// npoints % team threads draw one more, so that exactly npoints samples are
// drawn for every positive count; a count of 0 or less draws nothing.
constexpr std::int32_t thread_quota(std::int32_t npoints, std::int32_t team, std::int32_t thread) {
  const std::int32_t share = npoints / team;
  const std::int32_t remainder = npoints % team;
  return thread < remainder ? share + 1 : share;
}

}  // namespace quorvane
