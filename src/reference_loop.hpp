#pragma once

// The reference loop sits below the kernels, beside the generator and the
// circle decision it is built from: it is exact by construction (the C
// library's own rand_r, one point at a time), so the kernels may draw their
// tails with it and every path is measured against it, without either
// reaching up into the layers that choose a path.

#include <cstdint>

namespace quorvane {

// `points` samples drawn one rand_r call at a time from `state`, each decided
// by hit_by_doubles().  Nothing is drawn for points <= 0.  The fast paths
// must agree with it, point for point.
std::int32_t count_hits_literal(std::uint32_t state, std::int32_t points);

}  // namespace quorvane
