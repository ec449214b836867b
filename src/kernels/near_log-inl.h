// How a lane kernel logs a block's near points, round by round, and finds
// them again for the exact test: on x86 as bit masks, elsewhere as vectors.
// Included by lane_kernel-inl.h once per Highway target.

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
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "quarter_circle.hpp"
#include "kernels/exact_points-inl.h"
#include "kernels/lane_vectors-inl.h"
#include "rand_r_generator.hpp"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

#if QUORVANE_VERDICT_BITS

// On x86 a round's verdicts leave the vectors as bit masks, one bit a point:
// a popcount counts the sure hits and one word logs the near points, which
// costs fewer vector operations than counting and logging in vectors.
struct round_verdicts {
  std::uint64_t inside;   // surely inside
  std::uint64_t outside;  // surely outside
};

// The limits as the verdicts compare them.
struct verdict_limits {
  half_vector outside_above;
  half_vector inside_below;    // inside_at_most + 1: R below it is surely inside
  std::int8_t outside_beyond;  // R - inside_below above it is surely outside
};

inline verdict_limits limits_of(near_circle_band band) {
  const half_tag halves;
  const std::int16_t inside_at_most = limit_of_16_bits(band.inside_at_most);
  const std::int16_t outside_above = limit_of_16_bits(band.outside_above);
  // R never exceeds 32736, so a limit of 32767 already means "every point".
  const auto inside_below = static_cast<std::int16_t>(std::min(inside_at_most + 1, 32767));
  // The distance fits a signed byte, or is clamped: clamped low, the points
  // past it are inside as well (inside decides first); clamped high, the
  // points past it are only sent to the exact test, which is always sound.
  const auto outside_beyond =
      static_cast<std::int8_t>(std::clamp(outside_above - inside_below, -128, 127));
  return {hn::Set(halves, outside_above), hn::Set(halves, inside_below), outside_beyond};
}

#if QUORVANE_VERDICT_BITS == 2

// Comparisons leave mask registers: bit i of a pair's mask is its half i.
HWY_INLINE round_verdicts verdicts_of_round(half_vector coarse_0, half_vector coarse_1,
                                            const verdict_limits& limits) {
  const auto bits = [](auto mask_0, auto mask_1) {
    return static_cast<std::uint64_t>(_cvtmask32_u32(mask_0.raw)) |
           static_cast<std::uint64_t>(_cvtmask32_u32(mask_1.raw)) << 32U;
  };
  return {bits(hn::Lt(coarse_0, limits.inside_below), hn::Lt(coarse_1, limits.inside_below)),
          bits(hn::Gt(coarse_0, limits.outside_above), hn::Gt(coarse_1, limits.outside_above))};
}

constexpr std::size_t lane_of_bit(std::size_t bit, std::size_t vector_halves,
                                  std::size_t vector_lanes) {
  return lane_of_half(bit / vector_halves, bit % vector_halves, vector_lanes);
}

#else

// R minus the inside limit, saturated to bytes, puts both pairs' points in
// one vector: the sign bits are the sure hits, and one byte comparison finds
// the sure misses.  The packing works on each 16-byte block: bytes 0..7 of
// block j are the first pair's halves 8j..8j + 7, bytes 8..15 the second's.
HWY_INLINE round_verdicts verdicts_of_round(half_vector coarse_0, half_vector coarse_1,
                                            const verdict_limits& limits) {
  const auto from_inside_0 = hn::Sub(coarse_0, limits.inside_below).raw;
  const auto from_inside_1 = hn::Sub(coarse_1, limits.inside_below).raw;
#if HWY_TARGET == HWY_AVX2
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

constexpr std::size_t lane_of_bit(std::size_t bit, std::size_t /*vector_halves*/,
                                  std::size_t vector_lanes) {
  const std::size_t quad_bits = vectors_per_quad * vector_lanes;
  const std::size_t quad = bit / quad_bits;
  const std::size_t in_quad = bit % quad_bits;
  const std::size_t in_block = in_quad % 16;
  return lane_of_half(2 * quad + in_block / 8, in_quad / 16 * 8 + in_block % 8, vector_lanes);
}

#endif  // QUORVANE_VERDICT_BITS == 2

inline constexpr std::size_t rounds_per_block = 256;

// The number of bits set.  SSSE3 processors lack the popcount instruction,
// and there the compiler's builtin would call a library routine every round.
HWY_INLINE std::int32_t bits_set(std::uint64_t bits) {
#if HWY_TARGET == HWY_SSSE3
  bits -= (bits >> 1U) & 0x5555555555555555U;
  bits = (bits & 0x3333333333333333U) + ((bits >> 2U) & 0x3333333333333333U);
  bits = (bits + (bits >> 4U)) & 0x0F0F0F0F0F0F0F0FU;
  return static_cast<std::int32_t>((bits * 0x0101010101010101U) >> 56U);
#else
  return __builtin_popcountll(bits);
#endif
}

// The lane each bit of a round's verdicts stands for (x86 vectors have a
// fixed width, so the table is built at compile time).
inline constexpr auto lane_of_verdict_bit = [] {
  std::array<std::uint8_t, max_lanes_per_round> lanes{};
  for (std::size_t bit = 0; bit < lanes.size(); ++bit) {
    lanes[bit] =
        static_cast<std::uint8_t>(lane_of_bit(bit, max_halves_per_vector, max_lanes_per_vector));
  }
  return lanes;
}();

static HWY_NOINLINE std::int32_t hits_of_logged_near_points(
    std::span<const std::uint64_t> near_log, std::span<const std::uint32_t> logged_round,
    std::span<const lcg_step> jump_by_rounds, std::span<const std::uint32_t> block_start_states) {
  near_point_batch batch(block_start_states);
  for (std::size_t entry = 0; entry < near_log.size(); ++entry) {
    const lcg_step from_block_start = jump_by_rounds[logged_round[entry]];
    for (std::uint64_t set = near_log[entry]; set != 0; set &= set - 1) {
      batch.add(from_block_start,
                lane_of_verdict_bit[static_cast<std::size_t>(__builtin_ctzll(set))]);
    }
  }
  return batch.hits();
}

#else  // counts and near masks stay in vectors

// Rounds between two passes of the exact test: the near masks of a block stay
// in a log of 16 KiB (L1-resident), and no 16-bit count can overflow.
inline constexpr std::size_t log_bytes = 16384;
inline constexpr std::size_t rounds_per_block =
    log_bytes / (pairs_per_round * max_halves_per_vector * sizeof(std::int16_t));

static HWY_NOINLINE std::int32_t hits_of_logged_near_points(
    std::span<const std::int16_t> near_log, std::span<const std::uint32_t> logged_round,
    std::span<const lcg_step> jump_by_rounds, std::span<const std::uint32_t> block_start_states) {
  const half_tag halves;
  const std::size_t vector_halves = hn::Lanes(halves);
  const std::size_t vector_lanes = hn::Lanes(state_tag());
  const std::size_t entry_halves = pairs_per_round * vector_halves;
  // A vector holds a multiple of 8 halves, so each pair's bits start on a byte.
  constexpr std::size_t entry_words = (pairs_per_round * max_halves_per_vector + 63) / 64;
  near_point_batch batch(block_start_states);
  for (std::size_t entry = 0; entry < logged_round.size(); ++entry) {
    std::array<std::uint8_t, entry_words * 8> bits{};
    for (std::size_t pair = 0; pair < pairs_per_round; ++pair) {
      const std::int16_t* near = near_log.data() + entry * entry_halves + pair * vector_halves;
      hn::StoreMaskBits(halves, hn::MaskFromVec(hn::Load(halves, near)),
                        bits.data() + pair * vector_halves / 8);
    }
    std::array<std::uint64_t, entry_words> words{};
    std::memcpy(words.data(), bits.data(), bits.size());
    const lcg_step from_block_start = jump_by_rounds[logged_round[entry]];
    for (std::size_t word = 0; word < words.size(); ++word) {
      for (std::uint64_t set = words[word]; set != 0; set &= set - 1) {
        const std::size_t half = word * 64 + static_cast<std::size_t>(__builtin_ctzll(set));
        batch.add(from_block_start,
                  lane_of_half(half / vector_halves, half % vector_halves, vector_lanes));
      }
    }
  }
  return batch.hits();
}

#endif  // QUORVANE_VERDICT_BITS

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
