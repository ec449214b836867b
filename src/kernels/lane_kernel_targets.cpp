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

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernels/lane_kernels.hpp"

namespace quorvane {

HWY_EXPORT(count_stream_hits_with_lanes);
HWY_EXPORT(count_stream_hits_with_portable_verdicts);
HWY_EXPORT(compiled_target);
HWY_EXPORT(hits_of_gathered_points);

namespace {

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

std::int64_t targets_this_processor_supports() {
#if defined(HWY_COMPILE_ONLY_STATIC)
  // Built for the baseline target alone, without Highway's library and its
  // run-time detection: the processor runs what the compiler was told it runs.
  return HWY_STATIC_TARGET;
#else
  return hwy::SupportedTargets();
#endif
}

bool kernel_compiled_for(std::int64_t target) {
  return target > 0 && std::has_single_bit(static_cast<std::uint64_t>(target)) &&
         (target & HWY_TARGETS) != 0;
}

lane_kernel kernel_for_target(std::int64_t target) {
  if (!kernel_compiled_for(target)) {
    return nullptr;
  }
  return HWY_DISPATCH_TABLE(count_stream_hits_with_lanes)[dispatch_index(target)];
}

lane_kernel portable_kernel_for_target(std::int64_t target) {
  if (!kernel_compiled_for(target)) {
    return nullptr;
  }
  return HWY_DISPATCH_TABLE(count_stream_hits_with_portable_verdicts)[dispatch_index(target)];
}

exact_test_kernel exact_test_for_target(std::int64_t target) {
  if (!kernel_compiled_for(target)) {
    return nullptr;
  }
  return HWY_DISPATCH_TABLE(hits_of_gathered_points)[dispatch_index(target)];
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
