#pragma once

// The kernels of lane_kernels.hpp with every target's verdicts in Highway's
// portable form, where the target's own kernel takes a shortcut (x86);
// elsewhere the same code as the target's own.  For the tests, which run the
// portable form on every target, and the benchmarks, which show what the
// shortcut gains; the program holds the targets' own kernels alone.

#include <cstdint>
#include <optional>

#include "kernels/lane_kernels.hpp"

namespace quorvane {

// The portable form's entry for `target`, nothing when the build holds no
// kernel for it.  Call it only where the processor supports `target`.
std::optional<target_kernels> portable_verdict_kernels_for_target(std::int64_t target);

}  // namespace quorvane
