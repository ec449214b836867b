#pragma once

#include <cstdint>

#include "sample_tally.hpp"
#include "sampler_path.hpp"

namespace quorvane {

// Adds to tally.hits the hits of all tally.npoints samples shared out among a
// team of `team_size` threads (at least 1), or of the smaller team the
// runtime would grant under its own limits (thread limit, nesting).  Thread
// number t draws thread_quota() samples from thread_seed(t).  One parallel
// region runs the team on at most runtime_thread_bound runtime threads, each
// taking several thread numbers when the team is larger, with one atomic add
// per runtime thread; dynamic adjustment is off for the region, so the load
// of the machine never changes the team.  Returns after the region's join.
void count_hits(sample_tally& tally, std::int32_t team_size, sampler_path path);

// As above, on the fastest path that is verified on this machine.
void count_hits(sample_tally& tally, std::int32_t team_size);

}  // namespace quorvane
