#pragma once

// The lane kernel, one per Highway target (HWY_AVX2, HWY_SSE4, ... as
// hwy/targets.h numbers them).  Each counts the hits of `points` samples drawn
// from the rand_r stream that starts at `state`, exactly as
// count_hits_literal() would.  `band` is where the coarse test hands over to
// the exact one; tests and the self-check widen it to drive the exact path.

#include <cstdint>
#include <span>
#include <vector>

#include "quarter_circle.hpp"

namespace quorvane {

using lane_kernel = std::int32_t (*)(std::uint32_t state, std::int32_t points,
                                     near_circle_band band);

// The Highway targets this processor supports, as bits.
std::int64_t targets_this_processor_supports();

// Whether this build holds a kernel for `target` (a single target bit).
bool kernel_compiled_for(std::int64_t target);

// The kernel compiled for `target`, or nullptr when there is none.  Call it
// only where the processor supports that target.
lane_kernel kernel_for_target(std::int64_t target);

// The same kernel with the verdicts in Highway's portable form, where the
// target's own kernel takes a shortcut (x86 below AVX-512); elsewhere the two
// are one.  There so that the tests can run the portable form everywhere.
lane_kernel portable_kernel_for_target(std::int64_t target);

// The exact test of a target's kernel, for many points at once: the hits
// among the points whose x values' first states are given.  Points whose
// X^2 + Y^2 lies within `margin` of M^2 are decided one by one by
// hit_by_integers(); the kernel passes rounding_margin, and a test may
// widen it to drive that path.
using exact_test_kernel = std::int32_t (*)(std::span<const std::uint32_t> x_first_states,
                                           std::int64_t margin);

// The exact test compiled for `target`, or nullptr when there is none.  Call
// it only where the processor supports that target.
exact_test_kernel exact_test_for_target(std::int64_t target);

// The target whose code the table holds where kernel_for_target(`target`)
// looks: `target` itself in a sound build; 0 when there is no such entry.
// Call it only where the processor supports `target`.
std::int64_t target_of_table_entry(std::int64_t target);

// The targets this build holds and this processor runs, best first.
std::vector<std::int64_t> kernel_targets_this_processor_runs();

}  // namespace quorvane
