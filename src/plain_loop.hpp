#pragma once

// The plain loop: exact by construction (the C library's own rand_r, one
// point at a time), it is the definition of a run and the fallback path, and
// every other path is measured against it; it knows nothing of the layers
// that choose one.

#include <cstdint>

namespace quorvane {

// The hits of `points` points drawn one rand_r call at a time from `state`,
// each decided by hit_by_doubles().  Nothing is drawn for points <= 0.  The
// fast paths must agree with it, point for point.
std::int32_t count_plain_loop_hits(std::uint32_t state, std::int32_t points);

}  // namespace quorvane
