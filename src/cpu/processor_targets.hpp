#pragma once

// Which of Highway's targets this processor runs, found without Highway's
// library, which the program does not link (the top CMakeLists.txt says why).

#include <cstdint>

namespace quorvane {

// The Highway targets (HWY_AVX2, HWY_NEON, ... bits) whose instructions this
// processor and its operating system support, by the requirements Highway
// sets for each; always with the baseline the build was compiled for and
// Highway's portable fallbacks.  Only targets some build of ours holds are
// detected; any other is left out, so at worst a slower target runs.
std::int64_t targets_of_this_processor();

}  // namespace quorvane
