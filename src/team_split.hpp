#pragma once

// How a run's points and seeds are shared out among the threads of a team,
// and how many runtime threads carry the team.

#include <algorithm>
#include <cstdint>

namespace quorvane {

// Each thread's stream starts from a seed that depends on its number alone,
// so a run is reproducible for a given count and team.  The product
// wraps modulo 2^32 from thread 35 on, which is intended.
constexpr std::uint32_t thread_seed(std::int32_t thread) {
  return static_cast<std::uint32_t>(thread) * 123456789U;
}

// How a team shares a count: every thread number draws `share` points, and
// the first `longer` of them one more, so that exactly npoints points are
// drawn for every positive count; a count of 0 or less draws nothing.
struct team_quotas {
  std::int32_t share;
  std::int32_t longer;
};

constexpr team_quotas quotas_of(std::int32_t npoints, std::int32_t team) {
  return {npoints / team, npoints % team};
}

// The points thread `thread` of a team of `team` draws.
constexpr std::int32_t thread_quota(std::int32_t npoints, std::int32_t team, std::int32_t thread) {
  const team_quotas quotas = quotas_of(npoints, team);
  return thread < quotas.longer ? quotas.share + 1 : quotas.share;
}

// The thread numbers, from 0, that draw any point: all of the team's, or,
// where the team outnumbers the points, one a point.
constexpr std::int32_t drawing_threads(std::int32_t npoints, std::int32_t team) {
  if (npoints <= 0) {
    return 0;
  }
  const team_quotas quotas = quotas_of(npoints, team);
  return quotas.share > 0 ? team : quotas.longer;
}

// The points threads 0 .. thread - 1 draw together (0 <= thread <= team).
constexpr std::int64_t points_before_thread(std::int32_t npoints, std::int32_t team,
                                            std::int64_t thread) {
  const team_quotas quotas = quotas_of(npoints, team);
  const std::int64_t longer = std::min<std::int64_t>(thread, quotas.longer);
  return thread * quotas.share + longer;
}

// The thread number that draws the run's point number `point`
// (0 <= point < npoints), the points laid end to end thread after thread.
constexpr std::int32_t thread_of_point(std::int32_t npoints, std::int32_t team,
                                       std::int64_t point) {
  const team_quotas quotas = quotas_of(npoints, team);
  const std::int64_t in_longer = points_before_thread(npoints, team, quotas.longer);
  if (point < in_longer) {
    return static_cast<std::int32_t>(point / (std::int64_t{quotas.share} + 1));
  }
  // share is not 0 here: with share 0 every point lies in the longer streams.
  return static_cast<std::int32_t>(quotas.longer + (point - in_longer) / quotas.share);
}

// Points that make one more runtime thread worth its start: each runtime
// thread draws at least this many, so that starting it costs less than it saves.
inline constexpr std::int32_t points_per_runtime_thread = std::int32_t{1} << 23;

// The runtime threads a region asks for to run a team of `team` (at least 1)
// on `processors`: one per points_per_runtime_thread points, but no more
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
// case the points are shared among the threads that run.
constexpr std::int32_t effective_team(std::int32_t planned_team, std::int32_t asked,
                                      std::int32_t granted) {
  return granted < asked ? granted : planned_team;
}

}  // namespace quorvane
