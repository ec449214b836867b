// How a lane kernel turns a round's coarse radii into verdicts: the count of
// its sure hits, and a log of its near points that the exact test reads
// after each block of rounds.  Written in Highway's portable mask
// operations, the same lines on every target.  Included by
// lane_kernel-inl.h once per Highway target.

// Per-target include guard: the toggle lets each target's pass see the body.
#if defined(QUORVANE_KERNELS_NEAR_LOG_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUORVANE_KERNELS_NEAR_LOG_INL_H_
#undef QUORVANE_KERNELS_NEAR_LOG_INL_H_
#else
#define QUORVANE_KERNELS_NEAR_LOG_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "kernels/exact_points-inl.h"
#include "kernels/lane_vectors-inl.h"
#include "quarter_circle.hpp"
#include "rand_r_generator.hpp"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// The masks a round's verdicts are read through.  The portable form reads
// them as they come, one bit a point; on x86 below AVX-512, where a 16-bit
// mask's bits cost a shuffle or a bit-extract more than a byte mask's, they
// can be read through their bytes instead, two equal bits a point.  Both
// forms are compiled for every target and tested against each other.
enum class verdict_bits { one_per_point, two_per_point };

template <verdict_bits Bits>
using verdict_tag = std::conditional_t<Bits == verdict_bits::one_per_point, half_tag,
                                       hn::Repartition<std::uint8_t, half_tag>>;

template <verdict_bits Bits>
inline constexpr std::size_t bits_per_point = Bits == verdict_bits::one_per_point ? 1 : 2;

template <verdict_bits Bits>
HWY_INLINE hn::Mask<verdict_tag<Bits>> verdict_mask(hn::Mask<half_tag> mask) {
  if constexpr (Bits == verdict_bits::one_per_point) {
    return mask;
  } else {
    const verdict_tag<Bits> bytes;
    return hn::MaskFromVec(hn::BitCast(bytes, hn::VecFromMask(half_tag(), mask)));
  }
}

// The limits as the verdicts compare them.  A point at or below the inside
// limit is inside whatever the outside limit says, so the outside limit is
// raised to it: the two masks never share a point.
struct verdict_limits {
  std::int16_t inside_below;   // R below it is surely inside
  std::int16_t outside_above;  // R above it is surely outside
};

inline verdict_limits limits_of(near_circle_band band) {
  const std::int16_t inside_at_most = limit_of_16_bits(band.inside_at_most);
  // R never exceeds 32736, so a limit of 32767 already means "every point".
  const auto inside_below = static_cast<std::int16_t>(std::min(inside_at_most + 1, 32767));
  const std::int16_t outside_above = std::max(limit_of_16_bits(band.outside_above), inside_at_most);
  return {inside_below, outside_above};
}

// A round's entry in the log, one for each round of a block: the bits of
// the sure hits of each pair in turn, then those of the sure misses; a point
// in neither is near.  The bits of a mask are bytes in memory, bit k of byte
// j standing for mask lane 8 j + k, so the log reads the same on either
// byte order.
struct entry_layout {
  std::size_t pair_bytes;  // one pair's mask
  std::size_t side_bytes;  // one side: every pair's mask
  std::size_t entry_bytes;
};

template <verdict_bits Bits>
entry_layout layout_of_entry() {
  const std::size_t pair_bytes = hn::Lanes(verdict_tag<Bits>()) / 8;
  return {pair_bytes, pairs_per_round * pair_bytes, 2 * pairs_per_round * pair_bytes};
}

template <verdict_bits Bits>
inline constexpr std::size_t max_entry_bytes = 2 *
                                               pairs_per_round* hn::MaxLanes(verdict_tag<Bits>()) /
                                               8;

// Rounds between two passes of the exact test: the log of a block stays
// within 16 KiB (L1-resident).
inline constexpr std::size_t log_bytes = 16384;
template <verdict_bits Bits>
inline constexpr std::size_t rounds_per_block = std::min<std::size_t>(256,
                                                                      log_bytes /
                                                                          max_entry_bytes<Bits>);

// A pair's verdicts in a round, written to the round's entry (the pairs in
// the order of their bytes, each side after the other, so that a mask stored
// a word at a time never overwrites one stored before it).
template <verdict_bits Bits>
HWY_INLINE void record_pair(half_vector coarse, const verdict_limits& limits, std::size_t pair,
                            std::uint8_t* entry, const entry_layout& layout) {
  const half_tag halves;
  const verdict_tag<Bits> bits;
  const auto inside = verdict_mask<Bits>(hn::Lt(coarse, hn::Set(halves, limits.inside_below)));
  const auto outside = verdict_mask<Bits>(hn::Gt(coarse, hn::Set(halves, limits.outside_above)));
  hn::StoreMaskBits(bits, inside, entry + pair * layout.pair_bytes);
  hn::StoreMaskBits(bits, outside, entry + layout.side_bytes + pair * layout.pair_bytes);
}

// Up to eight bytes of a mask as a word, byte j in bits 8 j .. 8 j + 7.
inline std::uint64_t word_of_bytes(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t byte = 0; byte < count; ++byte) {
    word |= std::uint64_t{bytes[byte]} << (8 * byte);
  }
  return word;
}

// The number of bits set.  SSSE3 processors lack the popcount instruction,
// and there the compiler's std::popcount calls a library routine.
inline std::size_t bits_set(std::uint64_t bits) {
  if constexpr (HWY_TARGET == HWY_SSSE3) {
    bits -= (bits >> 1U) & 0x5555555555555555U;
    bits = (bits & 0x3333333333333333U) + ((bits >> 2U) & 0x3333333333333333U);
    bits = (bits + (bits >> 4U)) & 0x0F0F0F0F0F0F0F0FU;
    return static_cast<std::size_t>((bits * 0x0101010101010101U) >> 56U);
  } else {
    return static_cast<std::size_t>(std::popcount(bits));
  }
}

// The mask lanes set on one side of an entry.  Read mask by mask, as they
// were stored, so that the compiler can take each straight from the register
// it was stored from, and counted a word at a time.
inline std::size_t lanes_set(const std::uint8_t* side, const entry_layout& layout) {
  std::size_t count = 0;
  std::uint64_t word = 0;
  std::size_t word_bytes = 0;
  for (std::size_t pair = 0; pair < pairs_per_round; ++pair) {
    for (std::size_t byte = 0; byte < layout.pair_bytes; byte += 8) {
      const std::size_t bytes = std::min<std::size_t>(8, layout.pair_bytes - byte);
      word |= word_of_bytes(side + pair * layout.pair_bytes + byte, bytes) << (8 * word_bytes);
      word_bytes += bytes;
      if (word_bytes == 8) {
        count += bits_set(word);
        word = 0;
        word_bytes = 0;
      }
    }
  }
  return count + bits_set(word);
}

// The near points of the listed rounds, by the exact test.
template <verdict_bits Bits>
static HWY_NOINLINE std::int32_t hits_of_logged_near_points(
    std::span<const std::uint8_t> near_log, std::span<const std::uint32_t> near_rounds,
    std::span<const lcg_step> jump_by_rounds, std::span<const std::uint32_t> block_start_states) {
  const entry_layout layout = layout_of_entry<Bits>();
  const std::size_t vector_lanes = hn::Lanes(state_tag());
  const std::size_t pair_bits = 8 * layout.pair_bytes;
  // With two bits a point, the even bits stand for the points.
  constexpr std::uint64_t point_bits =
      bits_per_point<Bits> == 1 ? ~std::uint64_t{0} : std::uint64_t{0x5555555555555555U};
  near_point_batch batch(block_start_states);
  for (const std::uint32_t round : near_rounds) {
    const std::uint8_t* inside = near_log.data() + round * layout.entry_bytes;
    const std::uint8_t* outside = inside + layout.side_bytes;
    const lcg_step from_block_start = jump_by_rounds[round];
    for (std::size_t byte = 0; byte < layout.side_bytes; byte += 8) {
      const std::size_t count = std::min<std::size_t>(8, layout.side_bytes - byte);
      const std::uint64_t present =
          count == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
      const std::uint64_t decided =
          word_of_bytes(inside + byte, count) | word_of_bytes(outside + byte, count);
      for (std::uint64_t near = ~decided & present & point_bits; near != 0; near &= near - 1) {
        const std::size_t bit = 8 * byte + static_cast<std::size_t>(std::countr_zero(near));
        const std::size_t half = bit % pair_bits / bits_per_point<Bits>;
        batch.add(from_block_start, lane_of_half(bit / pair_bits, half, vector_lanes));
      }
    }
  }
  return batch.hits();
}

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
