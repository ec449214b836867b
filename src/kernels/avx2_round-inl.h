// The AVX2 kernel's round when every lane carries a stream of its own, as
// one block of instructions.  Included by lane_kernel-inl.h once per Highway
// target; only the AVX2 pass compiles anything.
//
// It is the round that lane_kernel-inl.h writes in Highway's operations
// (coarse_radius2_of_halves(), packed_verdicts()), instruction for
// instruction, with the next point's x state taken from y's (the same jump).
// Written as vector operations, g++ 12 keeps one state vector and a verdict
// mask on the stack and reloads them every round; here the eight states, the
// four temporaries and three constants stay in the sixteen registers.  On
// AMD Zen 3 the kernel ran about 4 % faster so.  The order (the two pairs of
// a quad side by side, stage by stage) ran as fast as any regular order
// tried; a search on one core found orders 1-2 % faster, but each was an
// irregular list tuned to that core.

// Per-target include guard: the toggle lets each target's pass see the body.
#if defined(QUORVANE_KERNELS_AVX2_ROUND_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUORVANE_KERNELS_AVX2_ROUND_INL_H_
#undef QUORVANE_KERNELS_AVX2_ROUND_INL_H_
#else
#define QUORVANE_KERNELS_AVX2_ROUND_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

#include "kernels/lane_vectors-inl.h"
#include "kernels/near_log-inl.h"
#include "rand_r_generator.hpp"

// Only the AVX2 pass opens a target region: a region with no function in it
// is a warning on clang.
#if HWY_TARGET == HWY_AVX2
HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

// What the round's instructions read besides the states: the jump to y's
// first state (scaled), the mask of 16 H, and the verdicts' limits.
struct avx2_round_constants {
  __m256i multiplier;
  __m256i increment;
  __m256i top_bits;
  __m256i inside_below;    // read from memory: the registers are all taken
  __m256i outside_beyond;  // likewise
};

inline avx2_round_constants avx2_round_constants_of(lcg_step to_y, const verdict_limits& limits) {
  return {_mm256_set1_epi32(static_cast<int>(to_y.multiplier)),
          _mm256_set1_epi32(static_cast<int>(to_y.increment)), _mm256_set1_epi16(top_bits_mask_16),
          _mm256_set1_epi16(limits.inside_below), _mm256_set1_epi8(limits.outside_beyond)};
}

// clang-format off
// 16 H of a pair's two vectors, squared (top_bits_times_16(), MulHigh).
#define QUORVANE_SQUARED_TOP(low, high, out)                                  \
  "vpsrldq $2, %t[" low "], %t[" out "]\n\t"                                  \
  "vpblendw $0x55, %t[" out "], %t[" high "], %t[" out "]\n\t"                \
  "vpand %t[top_bits], %t[" out "], %t[" out "]\n\t"                          \
  "vpmulhw %t[" out "], %t[" out "], %t[" out "]\n\t"

// Both vectors of a pair three rand_r steps on, in place.
#define QUORVANE_STEP(low, high)                                              \
  "vpmulld %t[multiplier], %t[" low "], %t[" low "]\n\t"                      \
  "vpmulld %t[multiplier], %t[" high "], %t[" high "]\n\t"                    \
  "vpaddd %t[increment], %t[" low "], %t[" low "]\n\t"                        \
  "vpaddd %t[increment], %t[" high "], %t[" high "]\n\t"

// A quad: two pairs' R (x's squares, y's states, y's squares added, the
// next x states), then packed_verdicts() on them.
#define QUORVANE_QUAD(low_0, high_0, low_1, high_1, inside, outside)          \
  QUORVANE_SQUARED_TOP(low_0, high_0, "r0")                                   \
  QUORVANE_SQUARED_TOP(low_1, high_1, "r1")                                   \
  QUORVANE_STEP(low_0, high_0)                                                \
  QUORVANE_STEP(low_1, high_1)                                                \
  QUORVANE_SQUARED_TOP(low_0, high_0, "y0")                                   \
  "vpaddw %t[y0], %t[r0], %t[r0]\n\t"                                         \
  QUORVANE_SQUARED_TOP(low_1, high_1, "y1")                                   \
  "vpaddw %t[y1], %t[r1], %t[r1]\n\t"                                         \
  QUORVANE_STEP(low_0, high_0)                                                \
  QUORVANE_STEP(low_1, high_1)                                                \
  "vpsubw %[inside_below], %t[r0], %t[r0]\n\t"                                \
  "vpsubw %[inside_below], %t[r1], %t[r1]\n\t"                                \
  "vpacksswb %t[r1], %t[r0], %t[r0]\n\t"                                      \
  "vpcmpgtb %[outside_beyond], %t[r0], %t[r1]\n\t"                            \
  "vpmovmskb %t[r0], %k[" inside "]\n\t"                                      \
  "vpmovmskb %t[r1], %k[" outside "]\n\t"
// clang-format on

// One round of the eight state vectors, which it moves one point on; the
// round's words as record_quad() leaves them for finish_round().
HWY_INLINE void avx2_round(__m256i& s0, __m256i& s1, __m256i& s2, __m256i& s3, __m256i& s4,
                           __m256i& s5, __m256i& s6, __m256i& s7,
                           const avx2_round_constants& constants, round_words& words) {
  std::uint64_t inside_0;
  std::uint64_t outside_0;
  std::uint64_t inside_1;
  std::uint64_t outside_1;
  __m256i r0;
  __m256i r1;
  __m256i y0;
  __m256i y1;
  asm(QUORVANE_QUAD("s0", "s1", "s2", "s3", "inside_0", "outside_0")
          QUORVANE_QUAD("s4", "s5", "s6", "s7", "inside_1", "outside_1")
      : [s0] "+x"(s0), [s1] "+x"(s1), [s2] "+x"(s2), [s3] "+x"(s3), [s4] "+x"(s4), [s5] "+x"(s5),
        [s6] "+x"(s6), [s7] "+x"(s7), [r0] "=&x"(r0), [r1] "=&x"(r1), [y0] "=&x"(y0),
        [y1] "=&x"(y1), [inside_0] "=&r"(inside_0), [outside_0] "=&r"(outside_0),
        [inside_1] "=&r"(inside_1), [outside_1] "=&r"(outside_1)
      : [multiplier] "x"(constants.multiplier), [increment] "x"(constants.increment),
        [top_bits] "x"(constants.top_bits), [inside_below] "m"(constants.inside_below),
        [outside_beyond] "m"(constants.outside_beyond));
  words.inside = inside_0 | (inside_1 << 32U);
  words.outside = outside_0 | (outside_1 << 32U);
}

#undef QUORVANE_QUAD
#undef QUORVANE_STEP
#undef QUORVANE_SQUARED_TOP

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
#endif  // HWY_TARGET == HWY_AVX2

#endif  // per-target include guard
