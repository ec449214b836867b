#pragma once

#include <cstdint>

namespace quorvane {

// The reference loop: `points` samples drawn one rand_r call at a time from
// `state`, each decided by exact_hit().  Nothing is drawn for points <= 0.
// The fast paths must agree with it, point for point.
std::int32_t count_hits_literal(std::uint32_t state, std::int32_t points);

}  // namespace quorvane
