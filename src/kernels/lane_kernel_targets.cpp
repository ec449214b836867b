// Compiles the lane kernel for every target and keeps the table of them.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/lane_kernel_targets.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "kernels/lane_kernel-inl.h"
#include "kernels/lane_kernels.hpp"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

// This target's entry of the table: the target it was compiled for, so that
// a test can see that each entry holds the code of the target it is looked up
// for, its own kernels for one stream and for runs (in both verdict forms)
// and exact test, and the geometry that decides which of the kernel's
// branches a stream reaches.
static target_kernels kernels_of_this_target() {
#if HWY_TARGET == HWY_SCALAR
  // One lane, each point decided as it is drawn: no rounds to fill, no blocks, no batch.
  constexpr kernel_geometry geometry{1, 0, 0};
#else
  const kernel_geometry geometry{hn::Lanes(state_tag()) * vectors_per_round, rounds_per_block,
                                 near_point_batch::capacity};
#endif
  return {HWY_TARGET,
          &count_stream_hits_with_lanes,
          &count_stream_hits_with_portable_verdicts,
          &count_runs_hits_with_lanes,
          &count_runs_hits_with_portable_verdicts,
          &hits_of_gathered_points,
          geometry};
}

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "cpu/processor_targets.hpp"
#include "kernels/target_table.hpp"

namespace quorvane {

QUORVANE_TARGET_TABLE(kernels_of_this_target);

namespace {

constexpr bool is_single_target(std::int64_t target) {
  return target > 0 && std::has_single_bit(static_cast<std::uint64_t>(target));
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

bool kernel_compiled_for(std::int64_t target) {
  return is_single_target(target) && (target & HWY_TARGETS) != 0;
}

target_kernels_entry kernels_entry_for_target(std::int64_t target) {
  if (!kernel_compiled_for(target)) {
    return nullptr;
  }
  return HWY_DISPATCH_TABLE(kernels_of_this_target)[dispatch_index(target)];
}

std::optional<target_kernels> kernels_for_target(std::int64_t target) {
  const target_kernels_entry entry = kernels_entry_for_target(target);
  if (entry == nullptr) {
    return std::nullopt;
  }
  return entry();
}

namespace {

// One field of the entry for `target`, nullptr where the build holds none.
// (The member is a template argument: clang-format 14 and 19 lay out a
// pointer-to-member parameter differently.)
template <auto Field>
auto field_of_entry(std::int64_t target) {
  const std::optional<target_kernels> kernels = kernels_for_target(target);
  using field_type = std::remove_cvref_t<decltype(std::invoke(Field, *kernels))>;
  return kernels ? std::invoke(Field, *kernels) : field_type{};
}

}  // namespace

lane_kernel kernel_for_target(std::int64_t target) {
  return field_of_entry<&target_kernels::count_stream_hits>(target);
}

lane_kernel portable_kernel_for_target(std::int64_t target) {
  return field_of_entry<&target_kernels::count_stream_hits_portably>(target);
}

runs_kernel runs_kernel_for_target(std::int64_t target) {
  return field_of_entry<&target_kernels::count_runs_hits>(target);
}

runs_kernel portable_runs_kernel_for_target(std::int64_t target) {
  return field_of_entry<&target_kernels::count_runs_hits_portably>(target);
}

exact_test_kernel exact_test_for_target(std::int64_t target) {
  return field_of_entry<&target_kernels::exact_hits>(target);
}

std::int32_t shortest_stream_in_lanes(std::int64_t target) {
  const std::optional<target_kernels> kernels = kernels_for_target(target);
  return kernels ? static_cast<std::int32_t>(kernels->geometry.lanes_per_round)
                 : std::numeric_limits<std::int32_t>::max();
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
