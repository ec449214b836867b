#include "hit_counter.hpp"

#include <omp.h>

#include <algorithm>
#include <cstdlib>

#include "team_split.hpp"

namespace quorvane {

namespace {

// The team the runtime grants a region that asks for `team_size` threads
// with dynamic adjustment off: one thread where no further level of
// parallelism may be active, otherwise the request within the thread limit.
std::int32_t granted_team(std::int32_t team_size) {
  if (omp_get_active_level() >= omp_get_max_active_levels()) {
    return 1;
  }
  return std::min(team_size, omp_get_thread_limit());
}

// The hits of thread numbers first, first + step, ... of a team of `team`.
// The count is 64-bit because the step past the last number may leave the
// 32-bit range for a team near 2^31.
std::int32_t count_thread_numbers(sampler_path path, std::int32_t npoints, std::int32_t team,
                                  std::int32_t first, std::int32_t step) {
  const std::int32_t end = drawing_threads(npoints, team);
  std::int32_t hits = 0;
  for (std::int64_t thread = first; thread < end; thread += step) {
    const auto number = static_cast<std::int32_t>(thread);
    hits += count_stream_hits(path, thread_seed(number), thread_quota(npoints, team, number));
  }
  return hits;
}

}  // namespace

void count_hits(sample_tally& tally, std::int32_t team_size, sampler_path path) {
  // Left on, the runtime shrinks the team with the machine's load, and the
  // hits would change with whatever else runs.
  const int caller_dynamic = omp_get_dynamic();
  omp_set_dynamic(0);
  const std::int32_t npoints = tally.npoints;
  const std::int32_t planned_team = granted_team(team_size);
  const std::int32_t asked = runtime_threads_for(npoints, planned_team);
#pragma omp parallel num_threads(asked) default(none) \
    shared(tally, npoints, path, planned_team, asked)
  {
    const std::int32_t granted = omp_get_num_threads();
    const std::int32_t team = effective_team(planned_team, asked, granted);
    const std::int32_t local_hits =
        count_thread_numbers(path, npoints, team, omp_get_thread_num(), granted);
#pragma omp atomic update
    tally.hits += local_hits;
  }
  omp_set_dynamic(caller_dynamic);
}

void count_hits(sample_tally& tally, std::int32_t team_size) {
  // Thread 0 draws the longest stream; a run too short for any kernel does
  // not wait for the kernels' start-up check.
  const std::int32_t longest_stream = thread_quota(tally.npoints, granted_team(team_size), 0);
  count_hits(tally, team_size, path_for_streams_up_to(longest_stream, rand_r));
}

}  // namespace quorvane
