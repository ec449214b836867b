// The lane kernels' vectors: how a round of lanes is laid out, how the lanes
// step, and the coarse look at each point in 16-bit halves.  Included by
// lane_kernel-inl.h once per Highway target.

// Per-target include guard: the toggle lets each target's pass see the body.
#if defined(QUORVANE_KERNELS_LANE_VECTORS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUORVANE_KERNELS_LANE_VECTORS_INL_H_
#undef QUORVANE_KERNELS_LANE_VECTORS_INL_H_
#else
#define QUORVANE_KERNELS_LANE_VECTORS_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "rand_r_generator.hpp"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

using state_tag = hn::ScalableTag<std::uint32_t>;
using state_vector = hn::Vec<state_tag>;
// Each 32-bit lane seen as two 16-bit halves: the coarse test works on those.
using half_tag = hn::Repartition<std::int16_t, state_tag>;
using half_vector = hn::Vec<half_tag>;
using half_mask = hn::Mask<half_tag>;

// Independent vectors hide the latency of each vector's chain of jumps; they
// go through the coarse test in pairs, one pair's 2 x Lanes points per
// 16-bit vector, and two pairs make a quad, whose verdicts are decided
// together.  Below AVX-512 a 32-bit multiply takes 10 cycles on recent Intel
// cores, and two quads a round keep enough chains in flight.
// How a round's verdicts leave the vectors (near_log-inl.h): on x86's SIMD
// targets as bit masks, by mask registers with AVX-512 (2) and by packing to
// bytes below it (1); elsewhere, and on Highway's emulated targets, they stay
// in vectors (0).  Defined anew for each target's pass.
#undef QUORVANE_VERDICT_BITS
#undef QUORVANE_EIGHT_VECTORS_A_ROUND
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
#define QUORVANE_VERDICT_BITS 2
#elif HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3
#define QUORVANE_VERDICT_BITS 1
#else
#define QUORVANE_VERDICT_BITS 0
#endif
#if QUORVANE_VERDICT_BITS == 1
#define QUORVANE_EIGHT_VECTORS_A_ROUND 1
inline constexpr std::size_t vectors_per_round = 8;
#else
#define QUORVANE_EIGHT_VECTORS_A_ROUND 0
inline constexpr std::size_t vectors_per_round = 4;
#endif
inline constexpr std::size_t vectors_per_quad = 4;
inline constexpr std::size_t pairs_per_round = vectors_per_round / 2;
inline constexpr std::size_t max_lanes_per_vector = hn::MaxLanes(state_tag());
inline constexpr std::size_t max_lanes_per_round = max_lanes_per_vector * vectors_per_round;
inline constexpr std::size_t max_halves_per_vector = hn::MaxLanes(half_tag());

// The lanes carry 16 times each state (mod 2^32).  That keeps the 28 low bits
// of the state, which are all a coarse look needs (a generator's low bits never
// depend on its higher ones), and brings a value's top bits, bits 16..26 of
// its first state, to bits 4..14 of the lane's upper 16-bit half: 16 H there.
inline constexpr unsigned state_scale_shift = 4;

// The band's limits as the kernels compare them, within the range of a
// 16-bit coarse_radius2() (0 .. 32736): a limit beyond it still means "every
// point" or "no point".
inline std::int16_t limit_of_16_bits(std::int32_t limit) {
  return static_cast<std::int16_t>(std::clamp(limit, std::int32_t{-1}, std::int32_t{32767}));
}

// apply() to scaled states: the same multiplier, 16 times the increment.
// (Separate vectors, not a struct: scalable vectors cannot be members.)
HWY_INLINE state_vector scaled_increment(lcg_step step) {
  return hn::Set(state_tag(), step.increment << state_scale_shift);
}

HWY_INLINE state_vector apply_to_lanes(state_vector multiplier, state_vector increment,
                                       state_vector states) {
  return hn::Add(hn::Mul(states, multiplier), increment);
}

// 16 H for the lanes of two vectors of scaled states: `low`'s lanes in the
// even 16-bit halves, `high`'s in the odd ones.  A byte shift of `low` (a
// shuffle) rather than a lane shift leaves the multipliers' ports free.
HWY_INLINE half_vector top_bits_times_16(state_vector low, state_vector high) {
  const half_tag halves;
  const half_vector merged = hn::OddEven(
      hn::BitCast(halves, high), hn::BitCast(halves, hn::ShiftRightBytes<2>(state_tag(), low)));
  return hn::And(merged, hn::Set(halves, std::int16_t{0x7FF0}));
}

// coarse_radius2() of every point in the halves: the high 16 bits of (16 H)^2
// are H^2 / 256 rounded down.
HWY_INLINE half_vector coarse_radius2_of_halves(half_vector x_top_16, half_vector y_top_16) {
  return hn::Add(hn::MulHigh(x_top_16, x_top_16), hn::MulHigh(y_top_16, y_top_16));
}

// Pair p's halves 2k and 2k + 1 hold lane k of its first and second vector.
constexpr std::size_t lane_of_half(std::size_t pair, std::size_t half, std::size_t vector_lanes) {
  return (2 * pair + half % 2) * vector_lanes + half / 2;
}

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
