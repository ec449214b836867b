#pragma once

#include <cstdint>

#include "sample_tally.hpp"
#include "sampler_path.hpp"

namespace quorvane {

// Opens one parallel region of `team_size` threads (at least 1; the runtime
// may grant fewer) and adds the hits of all tally.npoints samples, shared
// out among the threads that actually run, to tally.hits: one atomic add per
// thread.  Returns after the team has joined.
void count_hits(sample_tally& tally, std::int32_t team_size, sampler_path path);

// As above, on the fastest path that is verified on this machine.
void count_hits(sample_tally& tally, std::int32_t team_size);

}  // namespace quorvane
