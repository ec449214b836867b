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

// Samples that make one more runtime thread worth its start: each runtime
// thread draws at least this many, about 1.2 ms of the AVX2 kernel on a Zen 3
// EPYC.  Measured there as whole processes, the same count on 1, 2, 4, 8 and
// 15 runtime threads in turn: on quiet cores an extra thread costs 0.3 to
// 0.6 ms to start and join, but on a busy machine (load 20 to 60 on 15
// cores) the median run with any second thread took a scheduler tick (about
// 4 ms) longer, so that 8 M samples ran fastest on one thread, 64 M on eight
// and 256 M on eight or more.
inline constexpr std::int32_t points_per_runtime_thread = std::int32_t{1} << 23;

// No count reaches the bound of runtime threads by itself.
static_assert(2147483647 / points_per_runtime_thread <= runtime_thread_bound);

// The runtime threads a region asks for to run a team of `team` (at least 1)
// on `processors`: one per points_per_runtime_thread samples, but no more
// than the team has thread numbers or than the processors the process may
// run on (more would only take turns on them), and at least one.  The team
// and what each of its thread numbers draws do not depend on it.
constexpr std::int32_t runtime_threads_for(std::int32_t npoints, std::int32_t team,
                                           std::int32_t processors) {
  const std::int32_t by_count = npoints / points_per_runtime_thread;
  return std::max(std::min({team, processors, by_count}), 1);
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
