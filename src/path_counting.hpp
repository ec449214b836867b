#pragma once

// Counting the hits of runs of streams on a given path.

#include <array>
#include <cstdint>
#include <span>

#include "kernels/stream_run.hpp"
#include "quarter_circle.hpp"
#include "sampler_path.hpp"

namespace quorvane {

// The hits of every stream of `runs` together, by `path`: what a runtime
// thread counts for one chunk of a run, which holds many streams where the
// team's streams are short.  The lane kernels hand points in `band` to the
// exact test; the plain loop decides every point exactly.
std::int32_t count_runs_hits(sampler_path path, std::span<const stream_run> runs,
                             near_circle_band band = proven_band);

// The hits of `points` points from the stream at `state`, by `path`: a run
// of one stream.
inline std::int32_t count_stream_hits(sampler_path path, std::uint32_t state, std::int32_t points,
                                      near_circle_band band = proven_band) {
  const std::array runs{single_stream(state, points)};
  return count_runs_hits(path, runs, band);
}

}  // namespace quorvane
