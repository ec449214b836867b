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

#include "quarter_circle.hpp"
#include "kernels/exact_points-inl.h"
#include "kernels/lane_plan.hpp"
#include "kernels/lane_vectors-inl.h"
#include "reference_loop.hpp"
#include "kernels/near_log-inl.h"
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
      hits += static_cast<std::int32_t>(hit_from_x_first_state(x_first));
    }
    x_first = apply(to_next_point, x_first);
  }
  return hits;
}

#else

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
  const std::size_t vector_lanes = hn::Lanes(states);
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
#if QUORVANE_EIGHT_VECTORS_A_ROUND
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

  // Each block of rounds: its hits, sure and exact, and the log of its near
  // points, then the lanes' states moved on to the next block.
#if QUORVANE_VERDICT_BITS
  const verdict_limits limits = limits_of(band);
  const std::uint64_t round_bits =
      round_lanes == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << round_lanes) - 1;
  std::array<std::uint64_t, rounds_per_block> near_log;
  const auto hits_of_block = [&](std::size_t block_rounds) HWY_ATTR {
    std::int32_t hits = 0;
    std::size_t entries = 0;
    for (std::size_t round = 0; round < block_rounds; ++round) {
      const half_vector coarse_0 = coarse_of_pair(states_0, states_1);
      const half_vector coarse_1 = coarse_of_pair(states_2, states_3);
      round_verdicts verdicts = verdicts_of_round(coarse_0, coarse_1, limits);
#if QUORVANE_EIGHT_VECTORS_A_ROUND
      const half_vector coarse_2 = coarse_of_pair(states_4, states_5);
      const half_vector coarse_3 = coarse_of_pair(states_6, states_7);
      const round_verdicts second = verdicts_of_round(coarse_2, coarse_3, limits);
      const std::size_t quad_bits = vectors_per_quad * vector_lanes;
      verdicts.inside |= second.inside << quad_bits;
      verdicts.outside |= second.outside << quad_bits;
#endif
      hits += bits_set(verdicts.inside);
      const std::uint64_t near = ~(verdicts.inside | verdicts.outside) & round_bits;
      near_log[entries] = near;
      logged_round[entries] = static_cast<std::uint32_t>(round);
      entries += static_cast<std::size_t>(near != 0);
    }
    return hits + hits_of_logged_near_points(std::span(near_log.data(), entries),
                                      std::span(logged_round.data(), entries), jump_by_rounds,
                                      lanes);
  };
#else
  const half_tag halves;
  const std::size_t vector_halves = hn::Lanes(halves);
  const half_vector inside_at_most = hn::Set(halves, limit_of_16_bits(band.inside_at_most));
  const half_vector outside_above = hn::Set(halves, limit_of_16_bits(band.outside_above));
  HWY_ALIGN std::array<std::int16_t, rounds_per_block * pairs_per_round * max_halves_per_vector>
      near_log;
  const auto hits_of_block = [&](std::size_t block_rounds) HWY_ATTR {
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
    // Sure hits are the block's points less those not surely inside; both
    // halves of a 32-bit lane count at most rounds_per_block each.
    const state_vector counts = hn::BitCast(states, not_inside);
    const auto not_surely_inside = static_cast<std::int32_t>(hn::GetLane(hn::SumOfLanes(
        states, hn::Add(hn::And(counts, hn::Set(states, 0xFFFFU)), hn::ShiftRight<16>(counts)))));
    return static_cast<std::int32_t>(block_rounds * round_lanes) - not_surely_inside +
           hits_of_logged_near_points(near_log, std::span(logged_round.data(), entries), jump_by_rounds,
                               lanes);
  };
#endif

  std::int32_t hits = 0;
  for (std::int32_t block_start = 0; block_start < plan.points_per_lane;) {
    const auto block_rounds = static_cast<std::size_t>(std::min<std::int32_t>(
        plan.points_per_lane - block_start, static_cast<std::int32_t>(rounds_per_block)));
    hits += hits_of_block(block_rounds);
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
