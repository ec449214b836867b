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

#else

using state_tag = hn::ScalableTag<std::uint32_t>;
using state_vector = hn::Vec<state_tag>;
// Each 32-bit lane seen as two 16-bit halves: the coarse test works on those.
using half_tag = hn::Repartition<std::int16_t, state_tag>;
using half_vector = hn::Vec<half_tag>;
using half_mask = hn::Mask<half_tag>;

// Independent vectors hide the latency of each vector's chain of jumps; they
// go through the coarse test in pairs, one pair's 2 x Lanes points per
// 16-bit vector.
inline constexpr std::size_t vectors_per_round = 4;
inline constexpr std::size_t pairs_per_round = vectors_per_round / 2;
inline constexpr std::size_t max_lanes_per_vector = hn::MaxLanes(state_tag());
inline constexpr std::size_t max_lanes_per_round = max_lanes_per_vector * vectors_per_round;
inline constexpr std::size_t max_halves_per_vector = hn::MaxLanes(half_tag());

// Rounds between two passes of the exact test: the near masks of a block stay
// in a log of 16 KiB (L1-resident), and no 16-bit count can overflow.
inline constexpr std::size_t log_bytes = 16384;
inline constexpr std::size_t rounds_per_block =
    log_bytes / (pairs_per_round * max_halves_per_vector * sizeof(std::int16_t));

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
      hn::OddEven(hn::BitCast(halves, high), hn::BitCast(halves, hn::ShiftRight<16>(low)));
  return hn::And(merged, hn::Set(halves, std::int16_t{0x7FF0}));
}

// coarse_radius2() of every point in the halves: the high 16 bits of (16 H)^2
// are H^2 / 256 rounded down.
HWY_INLINE half_vector coarse_radius2_of_halves(half_vector x_top_16, half_vector y_top_16) {
  return hn::Add(hn::MulHigh(x_top_16, x_top_16), hn::MulHigh(y_top_16, y_top_16));
}

// The exact test for the near points a block logged.  Their full states are
// rebuilt from the lanes' states at the block's start by one precomputed jump
// (the lanes keep only the low bits) and gathered first, so that the exact
// tests then run back to back, free of the gathering's branches.  One call a
// block keeps its cost off the loop.
static HWY_NOINLINE std::int32_t exact_hits_of_block(
    std::span<const std::int16_t> near_log, std::span<const std::uint32_t> logged_round,
    std::span<const lcg_step> jump_by_rounds, std::span<const std::uint32_t> block_start_states) {
  const half_tag halves;
  const std::size_t vector_halves = hn::Lanes(halves);
  const std::size_t vector_lanes = hn::Lanes(state_tag());
  const std::size_t entry_halves = pairs_per_round * vector_halves;
  // A vector holds a multiple of 8 halves, so each pair's bits start on a byte.
  constexpr std::size_t entry_words = (pairs_per_round * max_halves_per_vector + 63) / 64;
  constexpr std::size_t batch = 1024;
  std::array<std::uint32_t, batch + pairs_per_round * max_halves_per_vector> near_states{};
  std::size_t gathered = 0;
  std::int32_t hits = 0;
  const auto decide_gathered = [&]() {
    for (std::size_t point = 0; point < gathered; ++point) {
      hits += static_cast<std::int32_t>(exact_hit_from_x_first_state(near_states[point]));
    }
    gathered = 0;
  };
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
        // Pair p's halves 2k and 2k + 1 hold lane k of its first and second vector.
        const std::size_t pair = half / vector_halves;
        const std::size_t in_pair = half % vector_halves;
        const std::size_t lane = (2 * pair + in_pair % 2) * vector_lanes + in_pair / 2;
        near_states[gathered++] = apply(from_block_start, block_start_states[lane]);
      }
    }
    if (gathered >= batch) {
      decide_gathered();
    }
  }
  decide_gathered();
  return hits;
}

// Every lane steps through the first state of each point's x value: two
// jumps a point, one to y's first state and one to its next point.  The
// coarse test settles all but a few points in a thousand without a branch:
// sure hits are counted as rounds minus lanes not surely inside, and each
// round's near points are written to a log unconditionally (the entry is kept
// when any point in it is near); after each block of rounds the exact test
// decides the logged points.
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
  HWY_ALIGN std::array<std::int16_t, rounds_per_block * pairs_per_round * max_halves_per_vector>
      near_log;
  std::array<std::uint32_t, rounds_per_block> logged_round;

  // Named vectors rather than an array: scalable vectors cannot be array elements.
  const auto scaled_lanes = [&](std::size_t vector) HWY_ATTR {
    return hn::ShiftLeft<state_scale_shift>(hn::Load(states, lanes.data() + vector * vector_lanes));
  };
  state_vector states_0 = scaled_lanes(0);
  state_vector states_1 = scaled_lanes(1);
  state_vector states_2 = scaled_lanes(2);
  state_vector states_3 = scaled_lanes(3);
  const state_vector to_next_multiplier = hn::Set(states, plan.round_jump.multiplier);
  const state_vector to_next_increment = scaled_increment(plan.round_jump);
  const state_vector x_to_y_multiplier = hn::Set(states, x_first_state_to_y_first_state.multiplier);
  const state_vector x_to_y_increment = scaled_increment(x_first_state_to_y_first_state);
  const half_vector inside_at_most = hn::Set(halves, limit_of_16_bits(band.inside_at_most));
  const half_vector outside_above = hn::Set(halves, limit_of_16_bits(band.outside_above));

  // One pair's points in a round: counts the lanes not surely inside, returns the near ones.
  const auto coarse_test = [&](state_vector& low, state_vector& high,
                               half_vector& not_inside) HWY_ATTR {
    const half_vector x_top_16 = top_bits_times_16(low, high);
    const half_vector y_top_16 =
        top_bits_times_16(apply_to_lanes(x_to_y_multiplier, x_to_y_increment, low),
                          apply_to_lanes(x_to_y_multiplier, x_to_y_increment, high));
    low = apply_to_lanes(to_next_multiplier, to_next_increment, low);
    high = apply_to_lanes(to_next_multiplier, to_next_increment, high);
    const half_vector coarse = coarse_radius2_of_halves(x_top_16, y_top_16);
    const half_mask beyond_inside = hn::Gt(coarse, inside_at_most);
    // A true comparison is all ones, -1 as an integer.
    not_inside = hn::Sub(not_inside, hn::VecFromMask(halves, beyond_inside));
    return hn::AndNot(hn::Gt(coarse, outside_above), beyond_inside);
  };

  std::int32_t hits = plan.points_per_lane * static_cast<std::int32_t>(round_lanes);
  for (std::int32_t block_start = 0; block_start < plan.points_per_lane;) {
    const auto block_rounds = static_cast<std::size_t>(std::min<std::int32_t>(
        plan.points_per_lane - block_start, static_cast<std::int32_t>(rounds_per_block)));
    half_vector not_inside = hn::Zero(halves);
    std::size_t entries = 0;
    for (std::size_t round = 0; round < block_rounds; ++round) {
      const half_mask near_0 = coarse_test(states_0, states_1, not_inside);
      const half_mask near_1 = coarse_test(states_2, states_3, not_inside);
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
