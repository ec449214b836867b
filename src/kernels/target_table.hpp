#pragma once

// The table of one function's copies, one per compiled target, laid out as
// Highway's HWY_EXPORT lays it out, so that the index Highway would take for
// a target finds that target's copy here too.  HWY_EXPORT's first entry is
// Highway's chooser for the first call, which lives in libhwy; this program
// chooses its target itself and never takes that entry, so it stays empty and
// the program needs no Highway library.  Use it where HWY_EXPORT would go.

#include <hwy/highway.h>

#include <array>
#include <cstddef>
#include <cstdint>

#if (HWY_TARGETS & (HWY_TARGETS - 1)) == 0
// A build for a single target: a table of that one copy.
#define QUORVANE_TARGET_TABLE(FUNC_NAME)                                                        \
  static constexpr std::array<decltype(&HWY_STATIC_DISPATCH(FUNC_NAME)), 1> HWY_DISPATCH_TABLE( \
      FUNC_NAME) {                                                                              \
    &HWY_STATIC_DISPATCH(FUNC_NAME)                                                             \
  }
#else
#define QUORVANE_TARGET_TABLE(FUNC_NAME)                                       \
  static constexpr std::array<decltype(&HWY_STATIC_DISPATCH(FUNC_NAME)),       \
                              HWY_MAX_DYNAMIC_TARGETS + 2>                     \
  HWY_DISPATCH_TABLE(FUNC_NAME) {                                              \
    nullptr, HWY_CHOOSE_TARGET_LIST(FUNC_NAME), HWY_CHOOSE_FALLBACK(FUNC_NAME) \
  }
#endif

namespace quorvane {

// The entry of such a table HWY_DYNAMIC_DISPATCH would take if `target` (a
// target this build holds) were the best the processor offered.  Computed the
// same way, so that any target can be run by name without touching the
// process-wide choice.
inline std::size_t index_in_target_table(std::int64_t target) {
#if (HWY_TARGETS & (HWY_TARGETS - 1)) == 0
  static_cast<void>(target);
  return 0;
#else
  const std::int64_t chosen_mask =
      (HWY_CHOSEN_TARGET_SHIFT(target) | HWY_CHOSEN_TARGET_MASK_SCALAR) &
      HWY_CHOSEN_TARGET_MASK_TARGETS;
  return hwy::Num0BitsBelowLS1Bit_Nonzero64(static_cast<std::uint64_t>(chosen_mask));
#endif
}

}  // namespace quorvane
