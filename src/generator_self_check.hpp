#pragma once

namespace quorvane {

using rand_r_function = int (*)(unsigned int*);

// True when rand_r_generator.hpp reproduces `platform` (the C library's
// rand_r unless a test passes another) on a fixed set of starting states:
// 0, 2^32 - 1 and several thread seeds, including ones past the 32-bit wrap.
// The fast paths are only trusted after this holds.  A few microseconds.
bool generator_matches(rand_r_function platform);

}  // namespace quorvane
