#include "hit_counter.hpp"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "generator_self_check.hpp"
#include "path_choice.hpp"
#include "path_counting.hpp"
#include "rand_r_generator.hpp"
#include "team_split.hpp"
#include "work_chunks.hpp"

namespace quorvane {

namespace {

// The team the runtime grants a region that asks for `team_size` threads
// with dynamic adjustment off: one thread where no further level of
// parallelism may be active, otherwise the request within the thread limit.
// The region's own grant cannot tell the nesting cap, since a small count or
// a single processor asks for one runtime thread, which every level grants.
std::int32_t granted_team(std::int32_t team_size) {
  if (omp_get_active_level() >= omp_get_max_active_levels()) {
    return 1;
  }
  return std::min(team_size, omp_get_thread_limit());
}

// The hits of the chunks this runtime thread takes from `next_chunk` until
// none is left.
std::int32_t count_chunks_hits(sampler_path path, work_chunks work,
                               std::atomic<std::int64_t>& next_chunk) {
  const std::int64_t chunks = chunk_count(work);
  std::int32_t hits = 0;
  // Relaxed: the counter only hands out distinct numbers; the hits meet
  // under the region's atomic add and join.
  for (std::int64_t chunk = next_chunk.fetch_add(1, std::memory_order_relaxed); chunk < chunks;
       chunk = next_chunk.fetch_add(1, std::memory_order_relaxed)) {
    const chunk_run_list runs = chunk_runs(work, chunk);
    hits += count_runs_hits(path, runs.view());
  }
  return hits;
}

// The region of a count_hits() call: the run's points cut into chunks by
// `cut` (chunk_work or whole_stream_work), each counted on `path`.
std::int32_t count_in_region(sample_tally& tally, std::int32_t team_size, sampler_path path,
                             work_chunks (*cut)(std::int32_t npoints, std::int32_t team)) {
  // Left on, the runtime shrinks the team with the machine's load, and the
  // hits would change with whatever else runs.
  const int caller_dynamic = omp_get_dynamic();
  omp_set_dynamic(0);
  const std::int32_t npoints = tally.npoints;
  const std::int32_t planned_team = granted_team(team_size);
  const std::int32_t asked = runtime_threads_for(npoints, planned_team, omp_get_num_procs());
  std::atomic<std::int64_t> next_chunk{0};
  std::int32_t granted = 0;
#pragma omp parallel num_threads(asked) default(none) \
    shared(tally, npoints, path, cut, planned_team, asked, next_chunk, granted)
  {
    const std::int32_t team = effective_team(planned_team, asked, omp_get_num_threads());
#pragma omp single nowait
    granted = omp_get_num_threads();
    const std::int32_t local_hits = count_chunks_hits(path, cut(npoints, team), next_chunk);
#pragma omp atomic update
    tally.hits += local_hits;
  }
  omp_set_dynamic(caller_dynamic);
  return granted;
}

}  // namespace

std::int32_t count_hits_reporting_runtime_threads(sample_tally& tally, std::int32_t team_size,
                                                  sampler_path path) {
  return count_in_region(tally, team_size, path, chunk_work);
}

std::int32_t count_hits_from_seeds(sample_tally& tally, std::int32_t team_size) {
  return count_in_region(tally, team_size, sampler_path::plain_loop, whole_stream_work);
}

void count_hits(sample_tally& tally, std::int32_t team_size) {
  const std::int32_t team = granted_team(team_size);
  // A jump-ahead that lands elsewhere than rand_r would draw the streams cut
  // into chunks from the wrong states; without it every stream is drawn from
  // its seed, slower but with the same hits.
  if (run_may_jump(tally.npoints) && !jump_ahead_matches(rand_r, advance)) {
    count_hits_from_seeds(tally, team_size);
    return;
  }
  // A run too short for any kernel does not wait for the kernels' start-up check.
  count_hits_reporting_runtime_threads(tally, team_size, path_for_run(tally.npoints, team, rand_r));
}

}  // namespace quorvane
