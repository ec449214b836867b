#pragma once

// The start-up check of the lane kernels: each candidate counts the streams
// (each a run of one) and the runs of streams of path_check_streams.hpp,
// whose answers the build knows, before it is trusted.  Together they reach
// every branch of a kernel.

#include <cstdint>
#include <functional>
#include <span>

#include "kernels/stream_run.hpp"
#include "quarter_circle.hpp"
#include "sampler_path.hpp"

namespace quorvane {

// Counts the hits of runs of streams on a path, as count_runs_hits() does; a
// test passes faulty ones.
using runs_counter = std::function<std::int32_t(sampler_path path, std::span<const stream_run> runs,
                                                near_circle_band band)>;

// Whether `count_runs` on `path` counts the known hits of every check stream
// and every check run.
bool path_counts_known_answers(sampler_path path, const runs_counter& count_runs);

// The first of `candidates` (fastest first) that counts the known answers;
// the plain loop when none does.
sampler_path first_sound_path(std::span<const sampler_path> candidates,
                              const runs_counter& count_runs);

}  // namespace quorvane
