#pragma once

// The lane kernel, one per Highway target (HWY_AVX2, HWY_SSE4, ... as
// hwy/targets.h numbers them).  Each counts the hits of runs of rand_r
// streams, exactly as count_plain_loop_hits() would on each stream in turn; a
// single stream is a run of one.  `band` is where the coarse test hands over
// to the exact one; tests and the self-check widen it to drive the exact path.
//
// Every target exports one entry that holds its own code, looked up in one
// table, so that no pointer of one target can stand under another's name.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kernels/kernel_geometry.hpp"
#include "kernels/stream_run.hpp"
#include "quarter_circle.hpp"

namespace quorvane {

// The hits of every stream of `runs` together: many short streams share the
// lanes of a vector, so that they too run at the kernel's rate.
using runs_kernel = std::int32_t (*)(std::span<const stream_run> runs, near_circle_band band);

// The exact test of a target's kernel, for many points at once: the hits
// among the points whose x values' first states are given.  Points whose
// X^2 + Y^2 lies within `margin` of M^2 are decided one by one by
// hit_by_integers(); the kernel passes rounding_margin, and a test may
// widen it to drive that path.
using exact_test_kernel = std::int32_t (*)(std::span<const std::uint32_t> x_first_states,
                                           std::int64_t margin);

// What a target exports: the target it was compiled for (HWY_TARGET of that
// pass), its kernel, its exact test and its geometry.
struct target_kernels {
  std::int64_t compiled_for;
  runs_kernel count_runs_hits;
  exact_test_kernel exact_test_hits;
  kernel_geometry geometry;
};

// The table's entry for one target: a function of that target's code that
// returns its target_kernels.
using target_kernels_entry = target_kernels (*)();

// Whether this build holds a kernel for `target` (a single target bit).
bool kernel_compiled_for(std::int64_t target);

// The table's entry for `target`, nullptr when the build holds none.  Safe to
// look at on any processor; call it only where the processor supports `target`.
target_kernels_entry kernels_entry_for_target(std::int64_t target);

// What the entry for `target` returns, nothing when the build holds none.
// Call it only where the processor supports `target`.
std::optional<target_kernels> kernels_for_target(std::int64_t target);

// The targets this build holds, best first, whether or not this processor runs them.
std::vector<std::int64_t> kernel_targets_compiled();

// The targets this build holds and this processor runs, best first.
std::vector<std::int64_t> kernel_targets_this_processor_runs();

}  // namespace quorvane
