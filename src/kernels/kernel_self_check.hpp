#pragma once

// The start-up check of the lane kernels: each candidate runs a few short
// streams against the literal loop before it is trusted, with the band
// widened so that the exact path is checked too.  Tens of microseconds.

#include <cstdint>
#include <span>

#include "quarter_circle.hpp"
#include "sampler_path.hpp"

namespace quorvane {

using stream_counter = std::int32_t (*)(sampler_path path, std::uint32_t state, std::int32_t points,
                                        near_circle_band band);

// Whether `counter` on `path` counts what the literal loop counts on the
// known-answer streams.
bool path_agrees_with_literal(sampler_path path, stream_counter counter);

// The first of `candidates` (fastest first) that agrees with the literal
// loop; the literal loop itself when none does.
sampler_path first_sound_path(std::span<const sampler_path> candidates, stream_counter counter);

}  // namespace quorvane
