// Compiles the lane kernel for every target and keeps the table of them.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/lane_kernel_targets.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "kernels/lane_kernel-inl.h"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

// Which target this copy was compiled for, so that a test can see that each
// entry of the table holds the code of the target it is looked up for.
static std::int64_t compiled_target() { return HWY_TARGET; }

// The fewest points this target's kernel draws in its lanes: a stream shorter
// than one round goes to the literal loop whole (lane_kernel-inl.h); the
// scalar target's single lane takes any stream.
static std::int32_t shortest_lane_stream() {
#if HWY_TARGET == HWY_SCALAR
  return 1;
#else
  return static_cast<std::int32_t>(hn::Lanes(state_tag()) * vectors_per_round);
#endif
}

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "kernels/lane_kernels.hpp"
#include "kernels/processor_targets.hpp"
#include "kernels/target_table.hpp"

namespace quorvane {

QUORVANE_TARGET_TABLE(count_stream_hits_with_lanes);
QUORVANE_TARGET_TABLE(compiled_target);
QUORVANE_TARGET_TABLE(exact_hits_of_x_first_states);
QUORVANE_TARGET_TABLE(shortest_lane_stream);

namespace {

constexpr bool is_single_target(std::int64_t target) {
  return target > 0 && (target & (target - 1)) == 0;
}

// The entry HWY_DYNAMIC_DISPATCH would take if `target` were the best the
// processor offered.  Computed the same way, so that any target can be run
// by name without touching the process-wide choice.
std::size_t dispatch_index(std::int64_t target) {
#if (HWY_TARGETS & (HWY_TARGETS - 1)) == 0
  // A build for a single target has a table of that one kernel.
  static_cast<void>(target);
  return 0;
#else
  const std::int64_t chosen_mask =
      (HWY_CHOSEN_TARGET_SHIFT(target) | HWY_CHOSEN_TARGET_MASK_SCALAR) &
      HWY_CHOSEN_TARGET_MASK_TARGETS;
  return hwy::Num0BitsBelowLS1Bit_Nonzero64(static_cast<std::uint64_t>(chosen_mask));
#endif
}

}  // namespace

std::int64_t targets_this_processor_supports() { return targets_of_this_processor(); }

bool kernel_compiled_for(std::int64_t target) {
  return is_single_target(target) && (target & HWY_TARGETS) != 0;
}

lane_kernel kernel_for_target(std::int64_t target) {
  if (!kernel_compiled_for(target)) {
    return nullptr;
  }
  return HWY_DISPATCH_TABLE(count_stream_hits_with_lanes)[dispatch_index(target)];
}

exact_test_kernel exact_test_for_target(std::int64_t target) {
  if (!kernel_compiled_for(target)) {
    return nullptr;
  }
  return HWY_DISPATCH_TABLE(exact_hits_of_x_first_states)[dispatch_index(target)];
}

std::int32_t shortest_stream_in_lanes(std::int64_t target) {
  if (!kernel_compiled_for(target)) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return HWY_DISPATCH_TABLE(shortest_lane_stream)[dispatch_index(target)]();
}

std::int64_t target_of_table_entry(std::int64_t target) {
  if (!kernel_compiled_for(target)) {
    return 0;
  }
  return HWY_DISPATCH_TABLE(compiled_target)[dispatch_index(target)]();
}

std::vector<std::int64_t> kernel_targets_this_processor_runs() {
  std::vector<std::int64_t> targets;
  // Highway numbers better targets with lower bits.
  for (std::int64_t left = targets_this_processor_supports() & HWY_TARGETS; left != 0;
       left &= left - 1) {
    targets.push_back(left & -left);
  }
  return targets;
}

}  // namespace quorvane

#endif  // HWY_ONCE
