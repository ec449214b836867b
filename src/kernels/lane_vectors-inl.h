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
#include <bit>
#include <cstddef>
#include <cstdint>

#include "kernels/kernel_geometry.hpp"
#include "kernels/rand_r_lanes-inl.h"
#include "quarter_circle.hpp"
#include "rand_r_generator.hpp"

// Every AVX-512 target (AVX3 and those Highway numbers below it, which add
// instructions to it) takes AVX3's instructions.
#undef QUORVANE_AVX512
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
#define QUORVANE_AVX512 1
#else
#define QUORVANE_AVX512 0
#endif

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

using state_tag = hn::ScalableTag<std::uint32_t>;
using state_vector = hn::Vec<state_tag>;
// Each 32-bit lane seen as two 16-bit halves: the coarse test works on those.
using half_tag = hn::Repartition<std::int16_t, state_tag>;
using half_vector = hn::Vec<half_tag>;

// A round's vectors (kernel_geometry.hpp) go through the coarse test in
// pairs, one pair's 2 x Lanes points per 16-bit vector.
inline constexpr std::size_t max_lanes_per_vector = hn::MaxLanes(state_tag());
inline constexpr std::size_t vectors_per_round = vectors_per_round_of(max_lanes_per_vector);
inline constexpr std::size_t pairs_per_round = vectors_per_round / 2;
inline constexpr std::size_t max_lanes_per_round = max_lanes_per_vector * vectors_per_round;
inline constexpr std::size_t max_halves_per_vector = hn::MaxLanes(half_tag());
inline constexpr std::size_t rounds_per_block = rounds_per_block_of(max_lanes_per_vector);

// The lanes carry 16 times each state (mod 2^32).  That keeps the 28 low bits
// of the state, which are all a coarse look needs (a generator's low bits never
// depend on its higher ones), and brings a value's top bits, bits 16..26 of
// its first state, to bits 4..14 of the lane's upper 16-bit half: 16 H there.
// It is the shift that puts those bits in place in rand_r_output().
inline constexpr unsigned state_scale_shift = first_field_shift_left;

// The band's limits as the kernels compare them, in 16 bits: R lies in
// 0 .. largest_coarse_radius, so a limit clamped to -1 .. 32767 still means
// "every point" or "no point".
static_assert(largest_coarse_radius < 32767);
inline std::int16_t limit_of_16_bits(std::int32_t limit) {
  return static_cast<std::int16_t>(std::clamp(limit, std::int32_t{-1}, std::int32_t{32767}));
}

// apply() to scaled states: the same multiplier, 16 times the increment.
constexpr lcg_step scaled(lcg_step step) {
  return {step.multiplier, step.increment << state_scale_shift};
}

// Where 16 H lies in the upper 16-bit half of a scaled state's lane.
inline constexpr std::int16_t top_bits_mask_16 = 0x7FF0;

// 16 H for the lanes of two vectors of scaled states: `low`'s lanes in the
// even 16-bit halves, `high`'s in the odd ones.  A byte shift of `low` (a
// shuffle) rather than a lane shift leaves the multipliers' ports free.
template <class D>
HWY_INLINE hn::Vec<hn::Repartition<std::int16_t, D>> top_bits_times_16(D d, hn::Vec<D> low,
                                                                       hn::Vec<D> high) {
  const hn::Repartition<std::int16_t, D> halves;
  if constexpr (std::endian::native == std::endian::big) {
    // There a lane's upper 16 bits are its even half (s390x's EMU128 target).
    const auto merged =
        hn::OddEven(hn::BitCast(halves, hn::ShiftLeftBytes<2>(d, high)), hn::BitCast(halves, low));
    return hn::And(merged, hn::Set(halves, top_bits_mask_16));
  }
#if QUORVANE_AVX512
  // One two-source word permute in place of the shift and the blend: one
  // instruction fewer a vector, on the pipes the shift takes.
  const __m512i odd_halves =
      _mm512_set_epi16(63, 31, 61, 29, 59, 27, 57, 25, 55, 23, 53, 21, 51, 19, 49, 17, 47, 15, 45,
                       13, 43, 11, 41, 9, 39, 7, 37, 5, 35, 3, 33, 1);
  const hn::Vec<decltype(halves)> merged{_mm512_permutex2var_epi16(low.raw, odd_halves, high.raw)};
#else
  const auto merged =
      hn::OddEven(hn::BitCast(halves, high), hn::BitCast(halves, hn::ShiftRightBytes<2>(d, low)));
#endif
  return hn::And(merged, hn::Set(halves, top_bits_mask_16));
}

// coarse_radius2() of every point in the halves: the high 16 bits of (16 H)^2
// are H^2 / 256 rounded down.
template <class D>
HWY_INLINE hn::Vec<D> coarse_radius2_of_halves(D /*d*/, hn::Vec<D> x_top_16, hn::Vec<D> y_top_16) {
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
