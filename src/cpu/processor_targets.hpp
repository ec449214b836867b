#pragma once

// Which of Highway's targets this processor runs, found without Highway's
// library: libhwy measures its timer in a load-time constructor, which costs
// a short run most of its time.

#include <cstdint>

namespace quorvane {

// The Highway targets (HWY_AVX2, HWY_NEON, ... bits) whose instructions this
// processor and its operating system support, by the requirements Highway
// sets for each; always with the baseline the build was compiled for and
// Highway's portable fallbacks.  A target this detection does not know is
// left out, so at worst a slower target runs.
std::int64_t targets_of_this_processor();

}  // namespace quorvane
