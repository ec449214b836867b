#pragma once

// How a run's samples and seeds are shared out among the threads of a team,
// and how many runtime threads carry the team.

#include <algorithm>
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

// The most threads one region asks of the runtime.  A thread number is a
// stream, not an operating-system thread: past this many, the runtime's
// threads each run several thread numbers.  Starting tens of thousands of
// threads costs seconds, and the runtime keeps per-thread start data on the
// calling thread's stack, so an unbounded team crashes or fails to start.
inline constexpr std::int32_t runtime_thread_bound = 1024;

// Samples that make one more runtime thread worth its start: below this many
// per thread, starting and joining it costs more than the sampling it takes
// over.  (to be measured)
inline constexpr std::int32_t points_per_runtime_thread = 1000000;

// The runtime threads a region asks for to run a team of `team` (at least 1)
// on `processors`: no more than the team has thread numbers, than the
// processors the process may run on (more would only take turns on them), or
// than the bound; one per points_per_runtime_thread samples; at least one.
// The team and what each of its thread numbers draws do not depend on it.
constexpr std::int32_t runtime_threads_for(std::int32_t npoints, std::int32_t team,
                                           std::int32_t processors) {
  const std::int32_t by_count = npoints / points_per_runtime_thread;
  return std::max(std::min({team, processors, runtime_thread_bound, by_count}), 1);
}

// The team whose thread numbers are drawn, once the runtime has granted
// `granted` of the `asked` threads: the planned team, unless the runtime
// capped the region below the request for a reason not foreseen, in which
// case the samples are shared among the threads that run.
constexpr std::int32_t effective_team(std::int32_t planned_team, std::int32_t asked,
                                      std::int32_t granted) {
  return granted < asked ? granted : planned_team;
}

}  // namespace quorvane
