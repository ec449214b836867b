// How a round's coarse radii become verdicts: the count of its sure hits, and
// the round's entry in the log of near points (one bit a point) that the
// exact test reads after each block of rounds.  One type for each form, the
// policy the round loop takes: the words it keeps of a round, how it records
// them, and which bit of an entry is which lane.  Included by
// lane_kernel-inl.h once per Highway target.
//
// The portable form stores each pair's masks with StoreMaskBits, the same
// lines on every target.  On x86 the packed form takes a shortcut (measured
// faster there): R minus the inside limit, saturated to bytes, puts two
// pairs' points in one vector, whose sign bits are the sure hits and where one
// byte comparison finds the sure misses, with half the mask extractions.
// Highway offers no saturating pack of two 16-bit vectors in every version
// the build supports, hence the raw instructions.  The portable form is
// compiled for every target, and the tests run it beside each target's own.

// Per-target include guard: the toggle lets each target's pass see the body.
#if defined(QUORVANE_KERNELS_VERDICT_FORMS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUORVANE_KERNELS_VERDICT_FORMS_INL_H_
#undef QUORVANE_KERNELS_VERDICT_FORMS_INL_H_
#else
#define QUORVANE_KERNELS_VERDICT_FORMS_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/lane_vectors-inl.h"
#include "quarter_circle.hpp"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// The limits as the verdicts compare them.  A point at or below the inside
// limit is inside whatever the outside limit says, so the outside limit is
// raised to it: no point is both.
struct verdict_limits {
  std::int16_t inside_below;       // R below it is surely inside
  std::int16_t not_outside_below;  // R below it is not surely outside
  // For the packed forms: R - inside_below above it is surely outside.  The
  // distance fits a signed byte, or is clamped high, which only sends the
  // points past it to the exact test: always sound.
  std::int8_t outside_beyond;
};

inline verdict_limits limits_of(near_circle_band band) {
  const std::int16_t inside_at_most = limit_of_16_bits(band.inside_at_most);
  // R never exceeds largest_coarse_radius, so a limit of 32767 already means "every point".
  const auto inside_below = static_cast<std::int16_t>(std::min(inside_at_most + 1, 32767));
  const std::int16_t outside_above = std::max(limit_of_16_bits(band.outside_above), inside_at_most);
  const auto outside_beyond = static_cast<std::int8_t>(std::min(outside_above - inside_below, 127));
  const auto not_outside_below = static_cast<std::int16_t>(std::min(outside_above + 1, 32767));
  return {inside_below, not_outside_below, outside_beyond};
}

// A round's entry in the log: one bit a point, in every form; only their
// order differs.  The bits are bytes in memory, bit k of byte j standing for
// bit 8 j + k, so that the log reads the same on either byte order.
inline std::size_t pair_bytes() { return hn::Lanes(half_tag()) / 8; }
inline std::size_t entry_bytes() { return pairs_per_round * pair_bytes(); }
inline constexpr std::size_t max_entry_bytes = pairs_per_round * max_halves_per_vector / 8;

// What the round loop keeps of a round besides its entry.  The near flag is a
// count (0 or 1), which the round loop adds to its entry index.
struct round_tally {
  std::size_t inside;  // sure hits
  std::size_t near;    // 1 when some point is neither a sure hit nor a sure miss, else 0
};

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

// Highway's mask operations, the pairs' bits in turn.  (On SSSE3, which
// lacks a popcount instruction, CountTrue calls a library routine; that
// target takes a packed form.)
class portable_verdicts {
 public:
  struct round_words {
    std::size_t inside = 0;
    std::size_t near = 0;  // nonzero when some point of the round is near
  };

  explicit portable_verdicts(near_circle_band band)
      : limits(limits_of(band)), bytes_of_a_pair(pair_bytes()) {}

  // A quad's (two pairs': four vectors') verdicts, from its two coarse
  // radii: its near bits written to the round's entry, each pair's in turn
  // (a mask stored a word at a time never overwrites one stored before it),
  // and both masks counted.
  HWY_INLINE void record_quad(half_vector coarse_0, half_vector coarse_1, std::size_t quad,
                              std::uint8_t* entry, round_words& words) const {
    record_pair(coarse_0, entry + 2 * quad * bytes_of_a_pair, words);
    record_pair(coarse_1, entry + (2 * quad + 1) * bytes_of_a_pair, words);
  }

  // The entry is written as the quads come.
  static HWY_INLINE round_tally finish_round(std::uint8_t* /*entry*/, const round_words& words) {
    return {words.inside, static_cast<std::size_t>(words.near != 0)};
  }

  // Bit b of an entry: bit b % halves of pair b / halves.
  static constexpr std::size_t lane_of_bit(std::size_t bit, std::size_t vector_halves,
                                           std::size_t vector_lanes) {
    return lane_of_half(bit / vector_halves, bit % vector_halves, vector_lanes);
  }

 private:
  HWY_INLINE void record_pair(half_vector coarse, std::uint8_t* pair_entry,
                              round_words& words) const {
    const half_tag halves;
    const auto inside = hn::Lt(coarse, hn::Set(halves, limits.inside_below));
    const auto near = hn::AndNot(inside, hn::Lt(coarse, hn::Set(halves, limits.not_outside_below)));
    hn::StoreMaskBits(halves, near, pair_entry);
    words.inside += hn::CountTrue(halves, inside);
    words.near += hn::CountTrue(halves, near);
  }

  verdict_limits limits;
  std::size_t bytes_of_a_pair;
};

// The x86 targets whose kernels take a packed form: every AVX-512 target its
// own, the others the one below.
#undef QUORVANE_PACKED_VERDICTS
#if QUORVANE_AVX512 || HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3
#define QUORVANE_PACKED_VERDICTS 1
#else
#define QUORVANE_PACKED_VERDICTS 0
#endif

#if QUORVANE_PACKED_VERDICTS

// A quad's verdicts packed: bit k of each word is byte k of the packed
// vector of its two pairs.
struct quad_bits {
  std::uint64_t inside;
  std::uint64_t outside;
};

HWY_INLINE quad_bits packed_verdicts(half_vector coarse_0, half_vector coarse_1,
                                     const verdict_limits& limits) {
  const half_tag halves;
  const auto from_inside_0 = hn::Sub(coarse_0, hn::Set(halves, limits.inside_below)).raw;
  const auto from_inside_1 = hn::Sub(coarse_1, hn::Set(halves, limits.inside_below)).raw;
#if QUORVANE_AVX512
  const __m512i packed = _mm512_packs_epi16(from_inside_0, from_inside_1);
  return {_mm512_movepi8_mask(packed),
          _mm512_cmpgt_epi8_mask(packed, _mm512_set1_epi8(limits.outside_beyond))};
#elif HWY_TARGET == HWY_AVX2
  const __m256i packed = _mm256_packs_epi16(from_inside_0, from_inside_1);
  const __m256i beyond = _mm256_cmpgt_epi8(packed, _mm256_set1_epi8(limits.outside_beyond));
  return {static_cast<std::uint32_t>(_mm256_movemask_epi8(packed)),
          static_cast<std::uint32_t>(_mm256_movemask_epi8(beyond))};
#else
  const __m128i packed = _mm_packs_epi16(from_inside_0, from_inside_1);
  const __m128i beyond = _mm_cmpgt_epi8(packed, _mm_set1_epi8(limits.outside_beyond));
  return {static_cast<std::uint32_t>(_mm_movemask_epi8(packed)),
          static_cast<std::uint32_t>(_mm_movemask_epi8(beyond))};
#endif
}

// Which lane a bit of a packed entry stands for.  The packing works on each
// 16-byte block of the vector: bytes 0..7 of block j are the first pair's
// halves 8 j .. 8 j + 7, bytes 8..15 the second pair's.
struct packed_bit_order {
  static constexpr std::size_t lane_of_bit(std::size_t bit, std::size_t vector_halves,
                                           std::size_t vector_lanes) {
    constexpr std::size_t block_bytes = 16;
    constexpr std::size_t halves_of_a_pair_in_a_block = block_bytes / 2;
    const std::size_t quad_bits = 2 * vector_halves;
    const std::size_t quad = bit / quad_bits;
    const std::size_t byte = bit % quad_bits;
    const std::size_t block = byte / block_bytes;
    const std::size_t byte_in_block = byte % block_bytes;
    const std::size_t pair = 2 * quad + byte_in_block / halves_of_a_pair_in_a_block;
    const std::size_t half =
        block * halves_of_a_pair_in_a_block + byte_in_block % halves_of_a_pair_in_a_block;
    return lane_of_half(pair, half, vector_lanes);
  }
};

// Below AVX-512 a round's quads fill one word together (a round holds at
// most 64 points there): their bits gathered, the entry written once.
class packed_verdicts_below_avx512 : public packed_bit_order {
 public:
  struct round_words {
    std::uint64_t inside = 0;
    std::uint64_t outside = 0;
  };

  explicit packed_verdicts_below_avx512(near_circle_band band)
      : limits(limits_of(band)),
        quad_shift(static_cast<unsigned>(2 * hn::Lanes(half_tag()))),
        bytes_of_an_entry(entry_bytes()),
        round_bits(~std::uint64_t{0} >> (64 - 8 * bytes_of_an_entry)) {}

  HWY_INLINE void record_quad(half_vector coarse_0, half_vector coarse_1, std::size_t quad,
                              std::uint8_t* /*entry*/, round_words& words) const {
    const quad_bits bits = packed_verdicts(coarse_0, coarse_1, limits);
    const auto shift = static_cast<unsigned>(quad) * quad_shift;
    words.inside |= bits.inside << shift;
    words.outside |= bits.outside << shift;
  }

  // x86 is little-endian: the word's bytes are the log's.
  HWY_INLINE round_tally finish_round(std::uint8_t* entry, const round_words& words) const {
    const std::uint64_t near = ~(words.inside | words.outside) & round_bits;
    std::memcpy(entry, &near, bytes_of_an_entry);
    return {bits_set(words.inside), static_cast<std::size_t>(near != 0)};
  }

 private:
  verdict_limits limits;
  unsigned quad_shift;
  std::size_t bytes_of_an_entry;
  std::uint64_t round_bits;
};

// On AVX-512 a quad's bits fill a word: each quad writes its word of the
// entry and counts its sure hits.
class packed_verdicts_avx512 : public packed_bit_order {
 public:
  struct round_words {
    std::size_t inside = 0;
    std::uint64_t near = 0;  // nonzero when some point of the round is near
  };

  explicit packed_verdicts_avx512(near_circle_band band) : limits(limits_of(band)) {}

  HWY_INLINE void record_quad(half_vector coarse_0, half_vector coarse_1, std::size_t quad,
                              std::uint8_t* entry, round_words& words) const {
    const quad_bits bits = packed_verdicts(coarse_0, coarse_1, limits);
    const std::uint64_t near = ~(bits.inside | bits.outside);
    std::memcpy(entry + quad * 8, &near, 8);
    words.inside += bits_set(bits.inside);
    words.near |= near;
  }

  static HWY_INLINE round_tally finish_round(std::uint8_t* /*entry*/, const round_words& words) {
    return {words.inside, static_cast<std::size_t>(words.near != 0)};
  }

 private:
  verdict_limits limits;
};

#endif  // QUORVANE_PACKED_VERDICTS

// The form each target's own kernel takes.
#if QUORVANE_AVX512
using target_verdicts = packed_verdicts_avx512;
#elif QUORVANE_PACKED_VERDICTS
using target_verdicts = packed_verdicts_below_avx512;
#else
using target_verdicts = portable_verdicts;
#endif

#else  // HWY_TARGET == HWY_SCALAR

// One lane has no verdict masks: every form is its one loop.
struct portable_verdicts {};
using target_verdicts = portable_verdicts;

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
