#pragma once

// Counting the hits of a stream, or of runs of streams, on a given path.

#include <cstdint>
#include <span>

#include "kernels/segment_run.hpp"
#include "quarter_circle.hpp"
#include "sampler_path.hpp"

namespace quorvane {

// The hits of the stream at `state` over `points` points, by `path`.  The
// lane kernels hand points in `band` to the exact test; the plain loop
// decides every point exactly.
std::int32_t count_stream_hits(sampler_path path, std::uint32_t state, std::int32_t points,
                               near_circle_band band = proven_band);

// The hits of every stream of `runs` together, by `path`: what a runtime
// thread counts for one chunk of a run, which holds many streams where the
// team's streams are short.
std::int32_t count_runs_hits(sampler_path path, std::span<const segment_run> runs,
                             near_circle_band band = proven_band);

}  // namespace quorvane
