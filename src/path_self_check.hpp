#pragma once

// The start-up check of the lane kernels: each candidate counts the streams
// and the runs of streams of path_check_streams.hpp, whose answers the build
// knows, before it is trusted.  Together they reach every branch of a
// kernel's entry for one stream and of its entry for runs of streams.

#include <cstdint>
#include <functional>
#include <span>

#include "kernels/segment_run.hpp"
#include "quarter_circle.hpp"
#include "sampler_path.hpp"

namespace quorvane {

// Counts the hits of a stream on a path, as count_stream_hits() does, and of
// runs of streams, as count_runs_hits() does; a test passes faulty ones.
using stream_counter = std::function<std::int32_t(sampler_path path, std::uint32_t state,
                                                  std::int32_t points, near_circle_band band)>;
using runs_counter = std::function<std::int32_t(
    sampler_path path, std::span<const segment_run> runs, near_circle_band band)>;

struct path_counters {
  stream_counter count_stream;
  runs_counter count_runs;
};

// Whether `counters` on `path` count the known hits of every check stream
// and every check run.
bool path_counts_known_answers(sampler_path path, const path_counters& counters);

// The first of `candidates` (fastest first) that counts the known answers;
// the plain loop when none does.
sampler_path first_sound_path(std::span<const sampler_path> candidates,
                              const path_counters& counters);

}  // namespace quorvane
