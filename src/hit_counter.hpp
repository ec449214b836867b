#pragma once

#include <cstdint>

#include "sample_tally.hpp"
#include "sampler_path.hpp"

namespace quorvane {

// Adds to tally.hits the hits of all tally.npoints points shared out among a
// team of `team_size` threads (at least 1), or of the smaller team the
// runtime would grant under its own limits (thread limit, nesting).  Thread
// number t draws thread_quota() points from thread_seed(t).  One parallel
// region runs the team on runtime_threads_for() runtime threads (no more
// than the team, the processors or the count can use), which take the run's
// points a chunk at a time until none is left, whatever thread numbers a
// chunk holds, with one atomic add per runtime thread; dynamic adjustment is
// off for the region, so the load of the machine never changes the team.
// Returns after the region's join, with the runtime threads that ran it, so
// that tests can tell a run on several of them.
std::int32_t count_hits_reporting_runtime_threads(sample_tally& tally, std::int32_t team_size,
                                                  sampler_path path);

// As above on the plain loop, with every stream drawn from its seed, none
// jumped into: the hits of any path, without trusting the jump-ahead.
std::int32_t count_hits_from_seeds(sample_tally& tally, std::int32_t team_size);

// As above, on the fastest path that is verified on this machine; from the
// seeds where the run would jump into its streams and the jump-ahead does not
// reproduce the C library's rand_r.
void count_hits(sample_tally& tally, std::int32_t team_size);

}  // namespace quorvane
