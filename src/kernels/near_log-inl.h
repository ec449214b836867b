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
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "kernels/exact_points-inl.h"
#include "kernels/kernel_geometry.hpp"
#include "kernels/lane_vectors-inl.h"
#include "quarter_circle.hpp"
#include "rand_r_generator.hpp"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// How a round's verdicts leave the vectors.  The portable form stores each
// pair's masks with StoreMaskBits, one bit a point.  On x86 the packed form
// takes a shortcut (measured faster there): R minus the
// inside limit, saturated to bytes, puts two pairs' points in one vector,
// whose sign bits are the sure hits and where one byte comparison finds the
// sure misses, with half the mask extractions.  Highway offers no saturating
// pack of two 16-bit vectors in every version the build supports, hence the
// raw instructions.  The portable form is compiled for every target, and
// the tests run it beside each target's own choice.
enum class verdict_form { portable, packed_pairs };

// The x86 targets whose kernels take the packed form.
#undef QUORVANE_PACKED_VERDICTS
#if QUORVANE_AVX512 || HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3
#define QUORVANE_PACKED_VERDICTS 1
#else
#define QUORVANE_PACKED_VERDICTS 0
#endif

#if QUORVANE_PACKED_VERDICTS
inline constexpr verdict_form preferred_verdict_form = verdict_form::packed_pairs;
#else
inline constexpr verdict_form preferred_verdict_form = verdict_form::portable;
#endif

#if HWY_TARGET != HWY_SCALAR

// The limits as the verdicts compare them.  A point at or below the inside
// limit is inside whatever the outside limit says, so the outside limit is
// raised to it: no point is both.
struct verdict_limits {
  std::int16_t inside_below;       // R below it is surely inside
  std::int16_t not_outside_below;  // R below it is not surely outside
  // For the packed form: R - inside_below above it is surely outside.  The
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

// A round's entry in the log, kept for each round of a block with a near
// point: the bits of the near points of each pair in turn.  The bits of a
// mask are bytes in memory, bit k of byte j standing for mask lane 8 j + k,
// so the log reads the same on either byte order.
struct entry_layout {
  std::size_t pair_bytes;  // one pair's mask
  std::size_t entry_bytes;
};

// One bit a point in both forms; only their order differs.
inline entry_layout layout_of_entry() {
  const std::size_t pair_bytes = hn::Lanes(half_tag()) / 8;
  return {pair_bytes, pairs_per_round * pair_bytes};
}

inline constexpr std::size_t max_entry_bytes = pairs_per_round * max_halves_per_vector / 8;

inline constexpr std::size_t rounds_per_block = rounds_per_block_of(max_lanes_per_vector);

#if QUORVANE_PACKED_VERDICTS

// The packed form's verdicts of two pairs (a quad): bit k of each word is
// byte k of the packed vector.  The packing works on each 16-byte block:
// bytes 0..7 of block j are the first pair's halves 8j..8j + 7, bytes 8..15
// the second's.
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

#endif  // QUORVANE_PACKED_VERDICTS

// The lane a bit of an entry stands for.
template <verdict_form Form>
constexpr std::size_t lane_of_verdict_bit(std::size_t bit, std::size_t vector_halves,
                                          std::size_t vector_lanes) {
  if constexpr (Form == verdict_form::portable) {
    return lane_of_half(bit / vector_halves, bit % vector_halves, vector_lanes);
  } else {
    const std::size_t quad_bits = 2 * vector_halves;
    const std::size_t quad = bit / quad_bits;
    const std::size_t in_quad = bit % quad_bits;
    const std::size_t in_block = in_quad % 16;
    return lane_of_half(2 * quad + in_block / 8, in_quad / 16 * 8 + in_block % 8, vector_lanes);
  }
}

// Where a vector's width is fixed at compile time, the lane of each bit of
// an entry is looked up rather than worked out for every near point.
template <verdict_form Form>
inline constexpr auto lane_of_entry_bit = [] {
  std::array<std::uint16_t, pairs_per_round * max_halves_per_vector> lanes{};
  for (std::size_t bit = 0; bit < lanes.size(); ++bit) {
    lanes.at(bit) = static_cast<std::uint16_t>(
        lane_of_verdict_bit<Form>(bit, max_halves_per_vector, max_lanes_per_vector));
  }
  return lanes;
}();

template <verdict_form Form>
HWY_INLINE std::size_t lane_of_bit_in_entry(std::size_t bit, std::size_t vector_halves,
                                            std::size_t vector_lanes) {
  if constexpr (HWY_HAVE_SCALABLE) {
    return lane_of_verdict_bit<Form>(bit, vector_halves, vector_lanes);
  } else {
    return lane_of_entry_bit<Form>[bit];
  }
}

// Up to eight bytes of a mask as a word, byte j in bits 8 j .. 8 j + 7,
// spelled out so that a compiler for a little-endian processor sees a load.
inline std::uint64_t word_of_bytes(const std::uint8_t* bytes, std::size_t count) {
  std::array<std::uint8_t, 8> padded{};
  std::copy_n(bytes, count, padded.begin());
  const auto byte = [&padded](std::size_t index) {
    return std::uint64_t{padded[index]} << (8 * index);
  };
  return byte(0) | byte(1) | byte(2) | byte(3) | byte(4) | byte(5) | byte(6) | byte(7);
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

// What the kernel keeps of a round besides its entry.  The near flag is a
// count (0 or 1) that the round loop adds to its entry index: g++ turns a
// bool back into a count with more instructions than a compare and borrow.
struct round_tally {
  std::size_t inside;  // sure hits
  std::size_t near;    // 1 when some point is neither a sure hit nor a sure miss, else 0
};

// What a round's quads leave for its tally: the packed form's bits below
// AVX-512, or the sure hits counted and whether a point is near (the
// portable form counts the near points; AVX-512's packed form, which writes
// each quad's entry word at once, gathers their bits).
struct round_words {
  std::uint64_t inside = 0;
  std::uint64_t outside = 0;
  std::size_t inside_count = 0;
  std::uint64_t near_any = 0;  // nonzero when some point of the round is near
};

// A pair's verdicts in a round: its near bits written to the round's entry
// (the pairs in the order of their bytes, so that a mask stored a word at a
// time never overwrites one stored before it), and both masks counted
// straight from the masks.  (On SSSE3, which lacks a popcount instruction,
// CountTrue calls a library routine; that target takes the packed form.)
HWY_INLINE void record_pair(half_vector coarse, const verdict_limits& limits, std::size_t pair,
                            std::uint8_t* entry, const entry_layout& layout, round_words& words) {
  const half_tag halves;
  const auto inside = hn::Lt(coarse, hn::Set(halves, limits.inside_below));
  const auto near = hn::AndNot(inside, hn::Lt(coarse, hn::Set(halves, limits.not_outside_below)));
  hn::StoreMaskBits(halves, near, entry + pair * layout.pair_bytes);
  words.inside_count += hn::CountTrue(halves, inside);
  words.near_any += hn::CountTrue(halves, near);
}

// The verdicts of a quad of a round (two pairs: four vectors), from its two
// coarse radii.  A round takes one or two quads, one after the other, so
// that few vectors are alive at once.
template <verdict_form Form>
HWY_INLINE void record_quad(half_vector coarse_0, half_vector coarse_1, std::size_t quad,
                            const verdict_limits& limits, std::uint8_t* entry,
                            const entry_layout& layout, round_words& words) {
#if QUORVANE_PACKED_VERDICTS
  if constexpr (Form == verdict_form::packed_pairs) {
    const quad_bits bits = packed_verdicts(coarse_0, coarse_1, limits);
    if constexpr (QUORVANE_AVX512 != 0) {
      // A quad's bits fill a word: each quad writes its entry's word and counts.
      const std::uint64_t near = ~(bits.inside | bits.outside);
      std::memcpy(entry + quad * 8, &near, 8);
      words.inside_count += bits_set(bits.inside);
      words.near_any |= near;
      return;
    }
    const auto shift = static_cast<unsigned>(quad * 2 * hn::Lanes(half_tag()));
    words.inside |= bits.inside << shift;
    words.outside |= bits.outside << shift;
    return;
  }
#endif
  record_pair(coarse_0, limits, 2 * quad, entry, layout, words);
  record_pair(coarse_1, limits, 2 * quad + 1, entry, layout, words);
}

// A round's tally, once its quads are recorded.
template <verdict_form Form>
HWY_INLINE round_tally finish_round(std::span<std::uint8_t> entry, const entry_layout& layout,
                                    const round_words& words) {
#if QUORVANE_PACKED_VERDICTS
  if constexpr (Form == verdict_form::packed_pairs && QUORVANE_AVX512 == 0) {
    // x86 is little-endian: the word's bytes are the log's.
    const std::uint64_t round_bits = ~std::uint64_t{0} >> (64 - 8 * layout.entry_bytes);
    const std::uint64_t near = ~(words.inside | words.outside) & round_bits;
    std::memcpy(entry.data(), &near, layout.entry_bytes);
    return {bits_set(words.inside), static_cast<std::size_t>(near != 0)};
  }
#endif
  // The portable form wrote the entry as it went.
  static_cast<void>(entry);
  static_cast<void>(layout);
  return {words.inside_count, static_cast<std::size_t>(words.near_any != 0)};
}

// The near points of the listed rounds, by the exact test.
template <verdict_form Form>
static HWY_NOINLINE std::int32_t hits_of_logged_near_points(
    std::span<const std::uint8_t> near_log, std::span<const std::uint32_t> near_rounds,
    std::span<const lcg_step> jump_by_rounds, std::span<const std::uint32_t> block_start_states) {
  const entry_layout layout = layout_of_entry();
  const std::size_t vector_lanes = hn::Lanes(state_tag());
  const std::size_t vector_halves = hn::Lanes(half_tag());
  near_point_batch batch(block_start_states);
  for (std::size_t entry = 0; entry < near_rounds.size(); ++entry) {
    const std::uint8_t* near = near_log.data() + entry * layout.entry_bytes;
    const lcg_step from_block_start = jump_by_rounds[near_rounds[entry]];
    for (std::size_t byte = 0; byte < layout.entry_bytes; byte += 8) {
      const std::size_t count = std::min<std::size_t>(8, layout.entry_bytes - byte);
      for (std::uint64_t set = word_of_bytes(near + byte, count); set != 0; set &= set - 1) {
        const std::size_t bit = 8 * byte + static_cast<std::size_t>(std::countr_zero(set));
        batch.add(from_block_start, lane_of_bit_in_entry<Form>(bit, vector_halves, vector_lanes));
      }
    }
  }
  return batch.hits();
}

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
