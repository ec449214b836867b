#pragma once

#include <cstdint>

namespace quorvane {

using rand_r_function = int (*)(unsigned int*);

// The state `steps` transitions of rand_r's generator after `state`:
// advance() (rand_r_generator.hpp) unless a test passes another.
using jump_function = std::uint32_t (*)(std::uint32_t state, std::uint64_t steps);

// True when rand_r_generator.hpp reproduces `platform` (the C library's
// rand_r unless a test passes another) on a fixed set of starting states:
// 0, 2^32 - 1 and several thread seeds, including ones past the 32-bit wrap.
// The fast paths are only trusted after this holds.  A few microseconds.
bool generator_matches(rand_r_function platform);

// True when `jump` lands where stepping `platform` lands, from the states
// generator_matches() checks: at each of the first 64 values' distances, and
// at three times each power of two up to 2^32 steps, which sets every bit
// (0 to 33) of the jumps into streams of up to 2^31 - 1 points and passes
// the 32-bit wrap of the step count.  The far distances are measured by the
// map of one platform call, read off two calls and squared, not by the
// jump's own walk over the count's bits.  Every path places the streams it
// cuts with this jump, the fallback loop included, so a run that may cut
// them trusts it only after this holds.  Microseconds.
bool jump_ahead_matches(rand_r_function platform, jump_function jump);

}  // namespace quorvane
