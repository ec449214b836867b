#pragma once

// How a run's samples and seeds are shared out among the threads of a team,
// and how a team too large to start whole is carried by fewer runtime
// threads.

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

// How many thread numbers of a team have anything to draw: those below the
// sample count, since each draws at most one sample when the team is larger.
constexpr std::int32_t drawing_threads(std::int32_t npoints, std::int32_t team) {
  return std::min(team, std::max(npoints, 0));
}

// The runtime threads a region asks for to run a team of `team` (at least 1).
// Up to the bound that is the team itself; past it, the bound, or fewer when
// fewer thread numbers have samples to draw.
constexpr std::int32_t runtime_threads_for(std::int32_t npoints, std::int32_t team) {
  if (team <= runtime_thread_bound) {
    return team;
  }
  return std::max(std::min(runtime_thread_bound, drawing_threads(npoints, team)), 1);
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
