// Compiles the lane kernel for every target and keeps the table of them.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/lane_kernel_targets.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "kernels/lane_kernel-inl.h"
#include "kernels/lane_kernels.hpp"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

// The program's entry for runs of streams on this target, with the
// target's own verdict form.
static HWY_NOINLINE std::int32_t count_runs_hits_with_lanes(std::span<const stream_run> runs,
                                                            near_circle_band band) {
  return count_runs_hits_in_lanes<target_verdicts>(runs, band);
}

// This target's entry of the table: the target it was compiled for, so that
// a test can see that each entry holds the code of the target it is looked up
// for, its kernel and exact test, and the geometry that decides which of the
// kernel's branches a run reaches.
static target_kernels kernels_of_this_target() {
  return {HWY_TARGET, &count_runs_hits_with_lanes, &exact_test_hits, geometry_of_this_target()};
}

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "cpu/processor_targets.hpp"
#include "kernels/target_table.hpp"

namespace quorvane {

QUORVANE_TARGET_TABLE(kernels_of_this_target);

bool kernel_compiled_for(std::int64_t target) {
  return target > 0 && std::has_single_bit(static_cast<std::uint64_t>(target)) &&
         (target & HWY_TARGETS) != 0;
}

target_kernels_entry kernels_entry_for_target(std::int64_t target) {
  if (!kernel_compiled_for(target)) {
    return nullptr;
  }
  return HWY_DISPATCH_TABLE(kernels_of_this_target)[index_in_target_table(target)];
}

std::optional<target_kernels> kernels_for_target(std::int64_t target) {
  const target_kernels_entry entry = kernels_entry_for_target(target);
  if (entry == nullptr) {
    return std::nullopt;
  }
  return entry();
}

namespace {

// The single target bits of `targets`, best (lowest bit) first.
std::vector<std::int64_t> single_targets(std::int64_t targets) {
  std::vector<std::int64_t> singles;
  for (std::int64_t left = targets; left != 0; left &= left - 1) {
    singles.push_back(left & -left);
  }
  return singles;
}

}  // namespace

std::vector<std::int64_t> kernel_targets_compiled() { return single_targets(HWY_TARGETS); }

std::vector<std::int64_t> kernel_targets_this_processor_runs() {
  // Highway numbers better targets with lower bits.
  return single_targets(targets_of_this_processor() & HWY_TARGETS);
}

}  // namespace quorvane

#endif  // HWY_ONCE
