// Compiles the lane kernel with the portable verdicts for every target and
// keeps the table of them, apart from the program's.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/portable_verdict_targets.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "kernels/lane_kernel-inl.h"
#include "kernels/lane_kernels.hpp"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

static HWY_NOINLINE std::int32_t count_runs_hits_with_portable_verdicts(
    std::span<const stream_run> runs, near_circle_band band) {
  return count_runs_hits_in_lanes<portable_verdicts>(runs, band);
}

static target_kernels portable_verdict_kernels_of_this_target() {
  return {HWY_TARGET, &count_runs_hits_with_portable_verdicts, &exact_test_hits,
          geometry_of_this_target()};
}

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include <cstdint>
#include <optional>

#include "kernels/portable_verdict_kernels.hpp"
#include "kernels/target_table.hpp"

namespace quorvane {

QUORVANE_TARGET_TABLE(portable_verdict_kernels_of_this_target);

std::optional<target_kernels> portable_verdict_kernels_for_target(std::int64_t target) {
  if (!kernel_compiled_for(target)) {
    return std::nullopt;
  }
  return HWY_DISPATCH_TABLE(
      portable_verdict_kernels_of_this_target)[index_in_target_table(target)]();
}

}  // namespace quorvane

#endif  // HWY_ONCE
