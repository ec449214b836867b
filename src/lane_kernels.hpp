#pragma once

// The fast samplers.  Each counts the hits of `points` samples drawn from the
// rand_r stream that starts at `state`, exactly as count_hits_literal() would.
// `band` is where the coarse test hands over to the exact one; tests widen it
// to drive the exact path on purpose.

#include <cstdint>

#include "circle_test.hpp"

namespace quorvane {

// SSE2 lanes, for any x86-64 processor.
std::int32_t count_hits_sse2(std::uint32_t state, std::int32_t points,
                             near_circle_band band = proven_band);

// AVX2 lanes; call only where the processor supports AVX2.
std::int32_t count_hits_avx2(std::uint32_t state, std::int32_t points,
                             near_circle_band band = proven_band);

}  // namespace quorvane
