#pragma once

// The lane kernel, one per Highway target (HWY_AVX2, HWY_SSE4, ... as
// hwy/targets.h numbers them).  Each counts the hits of `points` samples drawn
// from the rand_r stream that starts at `state`, exactly as
// count_plain_loop_hits() would.  `band` is where the coarse test hands over to
// the exact one; tests and the self-check widen it to drive the exact path.
//
// Every target exports one entry that holds its own code, looked up in one
// table, so that no pointer of one target can stand under another's name.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kernels/segment_run.hpp"
#include "quarter_circle.hpp"

namespace quorvane {

using lane_kernel = std::int32_t (*)(std::uint32_t state, std::int32_t points,
                                     near_circle_band band);

// The hits of every stream of `runs` together, as count_plain_loop_hits() on
// each stream in turn would count them: many short streams share the lanes
// of a vector, so that a chunk of a huge team runs at the kernel's rate.
using runs_kernel = std::int32_t (*)(std::span<const segment_run> runs, near_circle_band band);

// The same kernel with the verdicts in Highway's portable form, where the
// target's own kernel takes a shortcut (x86); elsewhere the two
// are one.  There so that the tests can run the portable form everywhere.
lane_kernel portable_kernel_for_target(std::int64_t target);
runs_kernel portable_runs_kernel_for_target(std::int64_t target);

// The exact test of a target's kernel, for many points at once: the hits
// among the points whose x values' first states are given.  Points whose
// X^2 + Y^2 lies within `margin` of M^2 are decided one by one by
// hit_by_integers(); the kernel passes rounding_margin, and a test may
// widen it to drive that path.
using exact_test_kernel = std::int32_t (*)(std::span<const std::uint32_t> x_first_states,
                                           std::int64_t margin);

// How a kernel walks a stream, which decides which of its branches a stream
// reaches.  A stream of fewer than `lanes_per_round` points is all tail.
struct kernel_geometry {
  std::size_t lanes_per_round;   // points one round of the lanes draws
  std::size_t rounds_per_block;  // rounds between two passes of the exact test; 0: no blocks
  // Near points, or points that fill no round, gathered before they are
  // decided together; 0: no batch.
  std::size_t batch_capacity;
};

// What a target exports: the target it was compiled for (HWY_TARGET of that
// pass), its kernel for one stream and for runs of many, each also with the
// portable verdicts where it takes a shortcut (the same kernel elsewhere),
// its exact test and its geometry.
struct target_kernels {
  std::int64_t compiled_for;
  lane_kernel count_stream_hits;
  lane_kernel count_stream_hits_portably;
  runs_kernel count_runs_hits;
  runs_kernel count_runs_hits_portably;
  exact_test_kernel exact_hits;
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

// The kernel, or the exact test, compiled for `target`, or nullptr when there
// is none: the fields of kernels_for_target().  Call them only where the
// processor supports that target.
lane_kernel kernel_for_target(std::int64_t target);
runs_kernel runs_kernel_for_target(std::int64_t target);
exact_test_kernel exact_test_for_target(std::int64_t target);

// The fewest points the kernel of `target` draws in its lanes; a shorter
// stream goes whole to its exact test.  The largest int32 where this
// build holds no kernel for `target`.  Call it only where the processor
// supports `target`.
std::int32_t shortest_stream_in_lanes(std::int64_t target);

// The targets this build holds, best first, whether or not this processor runs them.
std::vector<std::int64_t> kernel_targets_compiled();

// The targets this build holds and this processor runs, best first.
std::vector<std::int64_t> kernel_targets_this_processor_runs();

}  // namespace quorvane
