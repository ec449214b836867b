#pragma once

// The start-up check of the lane kernels: each candidate counts the streams
// of path_check_streams.hpp, whose answers the build knows, before it is
// trusted.  The streams reach every branch of a kernel: block boundaries, a
// partial block, the tail, a full batch of near points, the exact test and
// the cells at both limits of the band.  Tens of microseconds.

#include <cstdint>
#include <functional>
#include <span>

#include "quarter_circle.hpp"
#include "sampler_path.hpp"

namespace quorvane {

// Counts the hits of a stream on a path, as count_stream_hits() does; a test
// passes faulty ones.
using stream_counter = std::function<std::int32_t(sampler_path path, std::uint32_t state,
                                                  std::int32_t points, near_circle_band band)>;

// Whether `counter` on `path` counts the known hits of every check stream.
bool path_counts_known_answers(sampler_path path, const stream_counter& counter);

// The first of `candidates` (fastest first) that counts the known answers;
// the literal loop when none does.
sampler_path first_sound_path(std::span<const sampler_path> candidates,
                              const stream_counter& counter);

}  // namespace quorvane
