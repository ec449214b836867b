// The log of a block's near points, read after the block's rounds: each
// listed round's entry, bit by bit, the lane each bit stands for, and the
// point's full state rebuilt for the exact test.  Included by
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
#include <span>

#include "kernels/exact_points-inl.h"
#include "kernels/lane_vectors-inl.h"
#include "kernels/verdict_forms-inl.h"
#include "rand_r_generator.hpp"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// Where a vector's width is fixed at compile time, the lane of each bit of
// an entry is looked up rather than worked out for every near point.
template <class Verdicts>
inline constexpr auto lane_of_entry_bit = [] {
  std::array<std::uint16_t, pairs_per_round * max_halves_per_vector> lanes{};
  for (std::size_t bit = 0; bit < lanes.size(); ++bit) {
    lanes.at(bit) = static_cast<std::uint16_t>(
        Verdicts::lane_of_bit(bit, max_halves_per_vector, max_lanes_per_vector));
  }
  return lanes;
}();

template <class Verdicts>
HWY_INLINE std::size_t lane_of_bit_in_entry(std::size_t bit, std::size_t vector_halves,
                                            std::size_t vector_lanes) {
  if constexpr (HWY_HAVE_SCALABLE) {
    return Verdicts::lane_of_bit(bit, vector_halves, vector_lanes);
  } else {
    return lane_of_entry_bit<Verdicts>[bit];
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

// The near points of the listed rounds, by the exact test.
template <class Verdicts>
static HWY_NOINLINE std::int32_t hits_of_logged_near_points(
    std::span<const std::uint8_t> near_log, std::span<const std::uint32_t> near_rounds,
    std::span<const lcg_step> jump_by_rounds, std::span<const std::uint32_t> block_start_states) {
  const std::size_t bytes_of_an_entry = entry_bytes();
  const std::size_t vector_lanes = hn::Lanes(state_tag());
  const std::size_t vector_halves = hn::Lanes(half_tag());
  near_point_batch batch(block_start_states);
  for (std::size_t entry = 0; entry < near_rounds.size(); ++entry) {
    const std::uint8_t* near = near_log.data() + entry * bytes_of_an_entry;
    const lcg_step from_block_start = jump_by_rounds[near_rounds[entry]];
    for (std::size_t byte = 0; byte < bytes_of_an_entry; byte += 8) {
      const std::size_t count = std::min<std::size_t>(8, bytes_of_an_entry - byte);
      for (std::uint64_t set = word_of_bytes(near + byte, count); set != 0; set &= set - 1) {
        const std::size_t bit = 8 * byte + static_cast<std::size_t>(std::countr_zero(set));
        batch.add(from_block_start,
                  lane_of_bit_in_entry<Verdicts>(bit, vector_halves, vector_lanes));
      }
    }
  }
  return batch.hits();
}

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
