// The lane kernel, written once in Highway's portable vector operations and
// compiled once per instruction set: lane_kernel_targets.cpp includes this file
// again for every target foreach_target.h selects, each time into that
// target's namespace and under its code-generation attributes.

// Per-target include guard: the toggle lets each target's pass see the body.
#if defined(QUORVANE_KERNELS_LANE_KERNEL_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUORVANE_KERNELS_LANE_KERNEL_INL_H_
#undef QUORVANE_KERNELS_LANE_KERNEL_INL_H_
#else
#define QUORVANE_KERNELS_LANE_KERNEL_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "circle_test.hpp"
#include "kernels/lane_plan.hpp"
#include "kernels/literal_sampler.hpp"
#include "rand_r_generator.hpp"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// The functions here are static: each target's copy belongs to the one file
// that includes this, which exports them.

static std::int32_t exact_hits_one_by_one(std::span<const std::uint32_t> x_first_states) {
  std::int32_t hits = 0;
  for (const std::uint32_t x_first : x_first_states) {
    hits += static_cast<std::int32_t>(exact_hit_from_x_first_state(x_first));
  }
  return hits;
}

#if HWY_TARGET == HWY_SCALAR

// One lane: a single 32-bit lane cannot be viewed as 16-bit halves here, so
// the point's two decisions are made on plain integers.
static HWY_NOINLINE std::int32_t count_stream_hits_with_lanes(std::uint32_t state,
                                                              std::int32_t points,
                                                              near_circle_band band) {
  std::int32_t hits = 0;
  std::uint32_t x_first = apply(to_first_state_of_x, state);
  for (std::int32_t drawn = 0; drawn < points; ++drawn) {
    const std::int32_t coarse =
        coarse_radius2(top_bits_of_value(x_first),
                       top_bits_of_value(apply(x_first_state_to_y_first_state, x_first)));
    hits += static_cast<std::int32_t>(surely_inside(coarse, band));
    if (!surely_inside(coarse, band) && !surely_outside(coarse, band)) [[unlikely]] {
      hits += static_cast<std::int32_t>(exact_hit_from_x_first_state(x_first));
    }
    x_first = apply(to_next_point, x_first);
  }
  return hits;
}

static HWY_NOINLINE std::int32_t exact_hits_of_x_first_states(
    std::span<const std::uint32_t> x_first_states, std::int64_t /*margin*/) {
  return exact_hits_one_by_one(x_first_states);
}

#else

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
#if HWY_ARCH_X86 && HWY_TARGET > HWY_AVX3
inline constexpr std::size_t vectors_per_round = 8;
#else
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
// even 16-bit halves, `high`'s in the odd ones.
HWY_INLINE half_vector top_bits_times_16(state_vector low, state_vector high) {
  const half_tag halves;
  const half_vector merged =
      hn::OddEven(hn::BitCast(halves, high), hn::BitCast(halves, hn::ShiftRightBytes<2>(state_tag(), low)));
  return hn::And(merged, hn::Set(halves, std::int16_t{0x7FF0}));
}

// coarse_radius2() of every point in the halves: the high 16 bits of (16 H)^2
// are H^2 / 256 rounded down.
HWY_INLINE half_vector coarse_radius2_of_halves(half_vector x_top_16, half_vector y_top_16) {
  return hn::Add(hn::MulHigh(x_top_16, x_top_16), hn::MulHigh(y_top_16, y_top_16));
}

// exact_hit_from_x_first_state() for many points, a vector of them at a time:
// each point's two values from five jumps of its first state, then
// X^2 + Y^2 (below 2^63) against M^2 in 64-bit lanes, even and odd lanes
// apart.  A vector with a point within the rounding margin of the circle,
// where the integers must defer to the double-precision test, is decided
// point by point.
static HWY_NOINLINE std::int32_t exact_hits_of_x_first_states(
    std::span<const std::uint32_t> x_first_states, std::int64_t margin) {
  const state_tag states;
  const hn::Repartition<std::int64_t, state_tag> wide;
  const std::size_t vector_lanes = hn::Lanes(states);
  const auto after = [&](lcg_step step, state_vector x_first) HWY_ATTR {
    return hn::Add(hn::Mul(x_first, hn::Set(states, step.multiplier)),
                   hn::Set(states, step.increment));
  };
  // rand_r_output(), lane by lane.
  const auto value_of = [&](state_vector first, state_vector second, state_vector third) HWY_ATTR {
    return hn::Or(hn::Or(hn::And(hn::ShiftLeft<4>(first), hn::Set(states, 0x7FF00000U)),
                         hn::And(hn::ShiftRight<6>(second), hn::Set(states, 0x000FFC00U))),
                  hn::And(hn::ShiftRight<16>(third), hn::Set(states, 0x000003FFU)));
  };
  const auto odd_lanes = [&](state_vector values) HWY_ATTR {
    return hn::BitCast(states, hn::ShiftRight<32>(hn::BitCast(wide, values)));
  };
  const auto sum_of_squares = [&](state_vector x, state_vector y) HWY_ATTR {
    return hn::BitCast(wide, hn::Add(hn::MulEven(x, x), hn::MulEven(y, y)));
  };
  const auto near_margin = [&](hn::Vec<decltype(wide)> sum) HWY_ATTR {
    return hn::And(hn::Gt(sum, hn::Set(wide, max_value_squared - margin - 1)),
                   hn::Lt(sum, hn::Set(wide, max_value_squared + margin + 1)));
  };
  constexpr lcg_step two = power(rand_r_lcg, 2);
  constexpr lcg_step four = power(rand_r_lcg, 4);
  constexpr lcg_step five = power(rand_r_lcg, 5);
  std::int32_t hits = 0;
  std::size_t point = 0;
  for (; point + vector_lanes <= x_first_states.size(); point += vector_lanes) {
    const state_vector x_first = hn::LoadU(states, x_first_states.data() + point);
    const state_vector x = value_of(x_first, after(rand_r_lcg, x_first), after(two, x_first));
    const state_vector y = value_of(after(x_first_state_to_y_first_state, x_first),
                                    after(four, x_first), after(five, x_first));
    const auto even_sums = sum_of_squares(x, y);
    const auto odd_sums = sum_of_squares(odd_lanes(x), odd_lanes(y));
    if (!hn::AllFalse(wide, hn::Or(near_margin(even_sums), near_margin(odd_sums)))) [[unlikely]] {
      hits += exact_hits_one_by_one(x_first_states.subspan(point, vector_lanes));
      continue;
    }
    const auto m_squared = hn::Set(wide, max_value_squared);
    hits += static_cast<std::int32_t>(hn::CountTrue(wide, hn::Lt(even_sums, m_squared)) +
                                      hn::CountTrue(wide, hn::Lt(odd_sums, m_squared)));
  }
  return hits + exact_hits_one_by_one(x_first_states.subspan(point));
}

// Gathers the full states of a block's near points and decides them.  Their
// states are rebuilt from the lanes' states at the block's start by one
// precomputed jump (the lanes keep only the low bits) and gathered first, so
// that the exact tests then run back to back, free of the gathering's
// branches.  One call a block keeps its cost off the loop.  `for_each_logged`
// hands each logged round's jump and its near lanes to a visitor.
class near_point_batch {
 public:
  explicit near_point_batch(std::span<const std::uint32_t> block_start_states)
      : block_start_states_(block_start_states) {}

  void add(lcg_step from_block_start, std::size_t lane) {
    states_[gathered_++] = apply(from_block_start, block_start_states_[lane]);
    if (gathered_ == states_.size()) {
      decide_gathered();
    }
  }

  std::int32_t hits() {
    decide_gathered();
    return hits_;
  }

 private:
  void decide_gathered() {
    hits_ += exact_hits_of_x_first_states(std::span(states_.data(), gathered_), rounding_margin);
    gathered_ = 0;
  }

  std::span<const std::uint32_t> block_start_states_;
  std::array<std::uint32_t, 1024> states_;  // written before it is read
  std::size_t gathered_ = 0;
  std::int32_t hits_ = 0;
};

// Pair p's halves 2k and 2k + 1 hold lane k of its first and second vector.
constexpr std::size_t lane_of_half(std::size_t pair, std::size_t half, std::size_t vector_lanes) {
  return (2 * pair + half % 2) * vector_lanes + half / 2;
}

#if HWY_ARCH_X86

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
  half_vector inside_below;  // inside_at_most + 1: R below it is surely inside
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

#if HWY_TARGET <= HWY_AVX3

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

#endif  // HWY_TARGET <= HWY_AVX3

inline constexpr std::size_t rounds_per_block = 256;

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

static HWY_NOINLINE std::int32_t exact_hits_of_block(
    std::span<const std::uint64_t> near_log, std::span<const std::uint32_t> logged_round,
    std::span<const lcg_step> jump_by_rounds, std::span<const std::uint32_t> block_start_states) {
  // x86 vectors have a fixed width: MaxLanes() is Lanes().
  near_point_batch batch(block_start_states);
  for (std::size_t entry = 0; entry < near_log.size(); ++entry) {
    const lcg_step from_block_start = jump_by_rounds[logged_round[entry]];
    for (std::uint64_t set = near_log[entry]; set != 0; set &= set - 1) {
      batch.add(from_block_start, lane_of_verdict_bit[static_cast<std::size_t>(__builtin_ctzll(set))]);
    }
  }
  return batch.hits();
}

#else  // not x86: counts and near masks stay in vectors

// Rounds between two passes of the exact test: the near masks of a block stay
// in a log of 16 KiB (L1-resident), and no 16-bit count can overflow.
inline constexpr std::size_t log_bytes = 16384;
inline constexpr std::size_t rounds_per_block =
    log_bytes / (pairs_per_round * max_halves_per_vector * sizeof(std::int16_t));

static HWY_NOINLINE std::int32_t exact_hits_of_block(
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

#endif  // HWY_ARCH_X86

// Every lane steps through the first state of each point's x value: two
// jumps a point, one to y's first state and one to its next point.  The
// coarse test settles all but a few points in a thousand without a branch:
// each round's near points are written to a log unconditionally (the entry
// is kept when any point in it is near); after each block of rounds the
// exact test decides the logged points.
// The whole stream: the lanes, then the tail by the reference loop.
static HWY_NOINLINE std::int32_t count_stream_hits_with_lanes(std::uint32_t state,
                                                              std::int32_t points,
                                                              near_circle_band band) {
  const state_tag states;
  const half_tag halves;
  const std::size_t vector_lanes = hn::Lanes(states);
  const std::size_t vector_halves = hn::Lanes(halves);
  const std::size_t round_lanes = vector_lanes * vectors_per_round;
  if (points < static_cast<std::int32_t>(round_lanes)) {
    // No whole round: the reference loop would draw it all as the tail anyway,
    // and a team far larger than its samples makes many such streams, each of
    // which would otherwise pay the block set-up below.
    return count_hits_literal(state, points);
  }
  const lane_plan plan = plan_lanes(state, points, static_cast<std::int32_t>(round_lanes));

  HWY_ALIGN std::array<std::uint32_t, max_lanes_per_round> block_start_states{};
  const std::span lanes(block_start_states.data(), round_lanes);
  fill_lane_x_first_states(state, lanes);
  // Jumps of up to one block of rounds, but no further than the stream goes,
  // and logs that every round writes before they are read: a short stream
  // pays for no more set-up than it uses.
  const auto longest_block = static_cast<std::size_t>(
      std::min<std::int32_t>(plan.points_per_lane, static_cast<std::int32_t>(rounds_per_block)));
  std::array<lcg_step, rounds_per_block + 1> jump_by_rounds;
  jump_by_rounds[0] = lcg_step{1U, 0U};
  for (std::size_t rounds = 1; rounds <= longest_block; ++rounds) {
    jump_by_rounds[rounds] = then(jump_by_rounds[rounds - 1], plan.round_jump);
  }
  std::array<std::uint32_t, rounds_per_block> logged_round;

  // Named vectors rather than an array: scalable vectors cannot be array elements.
  const auto scaled_lanes = [&](std::size_t vector) HWY_ATTR {
    return hn::ShiftLeft<state_scale_shift>(hn::Load(states, lanes.data() + vector * vector_lanes));
  };
  state_vector states_0 = scaled_lanes(0);
  state_vector states_1 = scaled_lanes(1);
  state_vector states_2 = scaled_lanes(2);
  state_vector states_3 = scaled_lanes(3);
#if HWY_ARCH_X86 && HWY_TARGET > HWY_AVX3
  state_vector states_4 = scaled_lanes(4);
  state_vector states_5 = scaled_lanes(5);
  state_vector states_6 = scaled_lanes(6);
  state_vector states_7 = scaled_lanes(7);
#endif
  const state_vector to_next_multiplier = hn::Set(states, plan.round_jump.multiplier);
  const state_vector to_next_increment = scaled_increment(plan.round_jump);
  const state_vector x_to_y_multiplier = hn::Set(states, x_first_state_to_y_first_state.multiplier);
  const state_vector x_to_y_increment = scaled_increment(x_first_state_to_y_first_state);

  // One pair's points in a round: R of each, and both vectors on to the next round.
  const auto coarse_of_pair = [&](state_vector& low, state_vector& high) HWY_ATTR {
    const half_vector x_top_16 = top_bits_times_16(low, high);
    const half_vector y_top_16 =
        top_bits_times_16(apply_to_lanes(x_to_y_multiplier, x_to_y_increment, low),
                          apply_to_lanes(x_to_y_multiplier, x_to_y_increment, high));
    low = apply_to_lanes(to_next_multiplier, to_next_increment, low);
    high = apply_to_lanes(to_next_multiplier, to_next_increment, high);
    return coarse_radius2_of_halves(x_top_16, y_top_16);
  };

#if HWY_ARCH_X86
  const verdict_limits limits = limits_of(band);
  const std::uint64_t round_bits =
      round_lanes == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << round_lanes) - 1;
  std::array<std::uint64_t, rounds_per_block> near_log;
  std::int32_t hits = 0;
  for (std::int32_t block_start = 0; block_start < plan.points_per_lane;) {
    const auto block_rounds = static_cast<std::size_t>(std::min<std::int32_t>(
        plan.points_per_lane - block_start, static_cast<std::int32_t>(rounds_per_block)));
    std::size_t entries = 0;
    for (std::size_t round = 0; round < block_rounds; ++round) {
      const half_vector coarse_0 = coarse_of_pair(states_0, states_1);
      const half_vector coarse_1 = coarse_of_pair(states_2, states_3);
      round_verdicts verdicts = verdicts_of_round(coarse_0, coarse_1, limits);
#if HWY_TARGET > HWY_AVX3
      const half_vector coarse_2 = coarse_of_pair(states_4, states_5);
      const half_vector coarse_3 = coarse_of_pair(states_6, states_7);
      const round_verdicts second = verdicts_of_round(coarse_2, coarse_3, limits);
      const std::size_t quad_bits = vectors_per_quad * vector_lanes;
      verdicts.inside |= second.inside << quad_bits;
      verdicts.outside |= second.outside << quad_bits;
#endif
      hits += __builtin_popcountll(verdicts.inside);
      const std::uint64_t near = ~(verdicts.inside | verdicts.outside) & round_bits;
      near_log[entries] = near;
      logged_round[entries] = static_cast<std::uint32_t>(round);
      entries += static_cast<std::size_t>(near != 0);
    }
    hits += exact_hits_of_block(std::span(near_log.data(), entries),
                                std::span(logged_round.data(), entries), jump_by_rounds, lanes);
#else
  const half_vector inside_at_most = hn::Set(halves, limit_of_16_bits(band.inside_at_most));
  const half_vector outside_above = hn::Set(halves, limit_of_16_bits(band.outside_above));
  HWY_ALIGN std::array<std::int16_t, rounds_per_block * pairs_per_round * max_halves_per_vector>
      near_log;
  // Sure hits are counted as rounds minus lanes not surely inside.
  std::int32_t hits = plan.points_per_lane * static_cast<std::int32_t>(round_lanes);
  for (std::int32_t block_start = 0; block_start < plan.points_per_lane;) {
    const auto block_rounds = static_cast<std::size_t>(std::min<std::int32_t>(
        plan.points_per_lane - block_start, static_cast<std::int32_t>(rounds_per_block)));
    half_vector not_inside = hn::Zero(halves);
    // Counts the lanes not surely inside, returns the near ones.
    const auto verdicts = [&](half_vector coarse) HWY_ATTR {
      const half_mask beyond_inside = hn::Gt(coarse, inside_at_most);
      // A true comparison is all ones, -1 as an integer.
      not_inside = hn::Sub(not_inside, hn::VecFromMask(halves, beyond_inside));
      return hn::AndNot(hn::Gt(coarse, outside_above), beyond_inside);
    };
    std::size_t entries = 0;
    for (std::size_t round = 0; round < block_rounds; ++round) {
      const half_mask near_0 = verdicts(coarse_of_pair(states_0, states_1));
      const half_mask near_1 = verdicts(coarse_of_pair(states_2, states_3));
      std::int16_t* entry = near_log.data() + entries * pairs_per_round * vector_halves;
      hn::Store(hn::VecFromMask(halves, near_0), halves, entry);
      hn::Store(hn::VecFromMask(halves, near_1), halves, entry + vector_halves);
      logged_round[entries] = static_cast<std::uint32_t>(round);
      entries += static_cast<std::size_t>(!hn::AllFalse(halves, hn::Or(near_0, near_1)));
    }
    // Both halves of a 32-bit lane count at most rounds_per_block each.
    const state_vector counts = hn::BitCast(states, not_inside);
    hits -= static_cast<std::int32_t>(hn::GetLane(hn::SumOfLanes(
        states, hn::Add(hn::And(counts, hn::Set(states, 0xFFFFU)), hn::ShiftRight<16>(counts)))));
    hits += exact_hits_of_block(near_log, std::span(logged_round.data(), entries), jump_by_rounds,
                                lanes);
#endif
    const lcg_step to_next_block = jump_by_rounds[block_rounds];
    for (std::uint32_t& lane_state : lanes) {
      lane_state = apply(to_next_block, lane_state);
    }
    block_start += static_cast<std::int32_t>(block_rounds);
  }
  return hits + count_hits_literal(plan.tail_state, plan.tail_points);
}

#endif  // HWY_TARGET == HWY_SCALAR

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
