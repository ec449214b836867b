#include "hit_counter.hpp"

#include <omp.h>

#include <cstdlib>

#include "team_split.hpp"

namespace quorvane {

void count_hits(sample_tally& tally, std::int32_t team_size, sampler_path path) {
  const std::int32_t npoints = tally.npoints;
#pragma omp parallel num_threads(team_size) shared(tally, npoints, path)
  {
    // The share is computed from the team that actually runs, so a runtime
    // that grants fewer threads than asked still draws every sample.
    const std::int32_t team = omp_get_num_threads();
    const std::int32_t thread = omp_get_thread_num();
    const std::int32_t local_hits =
        count_stream_hits(path, thread_seed(thread), thread_quota(npoints, team, thread));
#pragma omp atomic update
    tally.hits += local_hits;
  }
}

void count_hits(sample_tally& tally, std::int32_t team_size) {
  count_hits(tally, team_size, choose_sampler_path(rand_r));
}

}  // namespace quorvane
