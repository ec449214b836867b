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
#include <span>

#include "kernels/exact_points-inl.h"
#include "kernels/kernel_geometry.hpp"
#include "kernels/lane_plan.hpp"
#include "kernels/lane_vectors-inl.h"
#include "kernels/lane_walks-inl.h"
#include "kernels/near_log-inl.h"
#include "kernels/rand_r_lanes-inl.h"
#include "kernels/stream_run.hpp"
#include "kernels/verdict_forms-inl.h"
#include "quarter_circle.hpp"
#include "rand_r_generator.hpp"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// The functions here are static: each target's copy belongs to the one file
// that includes this, which exports them.

#if HWY_TARGET == HWY_SCALAR

// One lane: a single 32-bit lane cannot be viewed as 16-bit halves here, so
// the point's two decisions are made on plain integers.
static HWY_NOINLINE std::int32_t count_stream_hits_in_one_lane(std::uint32_t state,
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

// One lane holds one stream at a time: the runs' streams in turn.  One lane
// has no verdict masks: every form is this loop.
template <class Verdicts>
static HWY_INLINE std::int32_t count_runs_hits_in_lanes(std::span<const stream_run> runs,
                                                        near_circle_band band) {
  std::int32_t hits = 0;
  for (const stream_run run : runs) {
    for (std::int32_t stream = 0; stream < run.streams; ++stream) {
      hits += count_stream_hits_in_one_lane(start_of_stream(run, stream), run.points, band);
    }
  }
  return hits;
}

#else

// The hits of `round_count` rounds of a round's lanes, whose points' x
// values' first states `lanes` holds (aligned), walked as `walk` says
// (lane_walks-inl.h) and recorded in the form `Verdicts` (verdict_forms-inl.h);
// `lanes` is left at the states after the last round.
//
// The round's vectors hold 16 times each state (the scaled states of
// lane_vectors-inl.h) and step through the first state of each point's x
// value: two jumps a point, one to y's first state and one to the next
// round's.  `lanes` keeps the full states, stepped once a block.  The coarse
// test settles all but a few points in a thousand without a branch: each
// round's verdicts are written where the log's next entry goes, and kept,
// its round listed, when a point is near; after each block of rounds the
// exact test decides the listed rounds' near points, their full states
// rebuilt from `lanes` by the walk's jumps.
template <class Walk, class Verdicts>
static HWY_NOINLINE std::int32_t count_rounds_hits(std::span<std::uint32_t> lanes, Walk walk,
                                                   std::int32_t round_count,
                                                   near_circle_band band) {
  const state_tag states;
  const std::size_t vector_lanes = hn::Lanes(states);
  // Logs that every round writes before they are read: a short call pays for
  // no more set-up than it uses.
  block_jumps room_for_jumps;
  const std::span<const lcg_step> jump_by_rounds =
      walk.jumps_by_rounds(round_count, room_for_jumps);
  std::array<std::uint32_t, rounds_per_block> logged_round;
  // Eight bytes to spare: a mask's bits may be stored a whole word at a time.
  std::array<std::uint8_t, rounds_per_block * max_entry_bytes + 8> near_log;

  // Named vectors rather than an array: scalable vectors cannot be array
  // elements.  A round of four vectors leaves the last four unused.
  const auto scaled_lanes = [&](std::size_t vector) HWY_ATTR {
    if (vector >= vectors_per_round) {
      return hn::Zero(states);
    }
    return hn::ShiftLeft<state_scale_shift>(hn::Load(states, lanes.data() + vector * vector_lanes));
  };
  state_vector states_0 = scaled_lanes(0);
  state_vector states_1 = scaled_lanes(1);
  state_vector states_2 = scaled_lanes(2);
  state_vector states_3 = scaled_lanes(3);
  state_vector states_4 = scaled_lanes(4);
  state_vector states_5 = scaled_lanes(5);
  state_vector states_6 = scaled_lanes(6);
  state_vector states_7 = scaled_lanes(7);
  constexpr lcg_step to_y = scaled(x_first_state_to_y_first_state);

  // One pair's points in a round: R of each, and both vectors on to the next round.
  const auto coarse_of_pair = [&](state_vector& low, state_vector& high) HWY_ATTR {
    const half_vector x_top_16 = top_bits_times_16(states, low, high);
    const state_vector y_low = apply_to_lanes(states, to_y, low);
    const state_vector y_high = apply_to_lanes(states, to_y, high);
    const half_vector y_top_16 = top_bits_times_16(states, y_low, y_high);
    low = walk.next_round(low, y_low);
    high = walk.next_round(high, y_high);
    return coarse_radius2_of_halves(half_tag(), x_top_16, y_top_16);
  };

  // Each block of rounds: its hits, sure and exact, and the log of its near
  // points, then the lanes' states moved on to the next block.  (One loop in
  // this function rather than a lambda per block: stores of mask bytes may
  // alias anything a lambda reaches by reference, which would then be
  // reloaded every round.)
  const Verdicts verdicts(band);
  const std::size_t bytes_of_an_entry = entry_bytes();
  std::int32_t hits = 0;
  for (std::int32_t block_start = 0; block_start < round_count;) {
    const auto block_rounds = static_cast<std::size_t>(std::min<std::int32_t>(
        round_count - block_start, static_cast<std::int32_t>(rounds_per_block)));
    std::size_t inside = 0;
    std::size_t entries = 0;
    // Two rounds an iteration: one loop test for both, and the compiler
    // schedules across the pair.
#pragma GCC unroll 2
    for (std::size_t round = 0; round < block_rounds; ++round) {
      // Written where the next listed round goes: kept only if a point is near.
      std::uint8_t* entry = near_log.data() + entries * bytes_of_an_entry;
      typename Verdicts::round_words words;
      // Named in turn: the order of a call's arguments is the compiler's.
      const half_vector coarse_0 = coarse_of_pair(states_0, states_1);
      const half_vector coarse_1 = coarse_of_pair(states_2, states_3);
      verdicts.record_quad(coarse_0, coarse_1, 0, entry, words);
      if constexpr (vectors_per_round == 8) {  // a round's second quad
        const half_vector coarse_2 = coarse_of_pair(states_4, states_5);
        const half_vector coarse_3 = coarse_of_pair(states_6, states_7);
        verdicts.record_quad(coarse_2, coarse_3, 1, entry, words);
      }
      const round_tally tally = verdicts.finish_round(entry, words);
      inside += tally.inside;
      // The rounds with a near point, listed, and their entries kept.
      logged_round[entries] = static_cast<std::uint32_t>(round);
      entries += tally.near;
    }
    hits += static_cast<std::int32_t>(inside) +
            hits_of_logged_near_points<Verdicts>(near_log, std::span(logged_round.data(), entries),
                                                 jump_by_rounds, lanes);
    const lcg_step to_next_block = jump_by_rounds[block_rounds];
    for (std::uint32_t& lane_state : lanes) {
      lane_state = apply(to_next_block, lane_state);
    }
    block_start += static_cast<std::int32_t>(block_rounds);
  }
  return hits;
}

static_assert(max_lanes_per_round <= most_lanes_per_round);

static std::size_t lanes_per_round() { return hn::Lanes(state_tag()) * vectors_per_round; }

// Points too few to fill a round of lanes (a stream's tail, a stream shorter
// than a round), gathered and decided by the exact test a vector at a time
// rather than one rand_r call at a time: still every point exactly, at a
// fraction of the plain loop's cost.
class tail_batch {
 public:
  // Points are placed by jumps of up to a round from the last placed, so
  // that no point waits for the one before it.
  void add_stream(std::uint32_t state, std::int32_t points) {
    constexpr auto stride = static_cast<std::int32_t>(most_lanes_per_round - 1);
    std::uint32_t x_first = apply(to_first_state_of_x, state);
    for (std::int32_t placed = 0; placed < points; placed += stride) {
      const std::int32_t now = std::min(points - placed, stride);
      for (std::int32_t ahead = 0; ahead < now; ++ahead) {
        gathered.add(apply(points_ahead.at(static_cast<std::size_t>(ahead)), x_first));
      }
      x_first = apply(points_ahead.at(static_cast<std::size_t>(now)), x_first);
    }
  }

  std::int32_t hits() { return gathered.hits(); }

 private:
  exact_test_batch gathered;
};

// The whole rounds of a stream in the lanes; what does not fill a round
// goes to `by_exact_test`.
template <class Verdicts>
static HWY_INLINE std::int32_t count_stream_rounds_hits(std::uint32_t state, std::int32_t points,
                                                        near_circle_band band,
                                                        tail_batch& by_exact_test) {
  const std::size_t round_lanes = lanes_per_round();
  if (points < static_cast<std::int32_t>(round_lanes)) {
    // No whole round: each such stream would otherwise pay the block set-up.
    by_exact_test.add_stream(state, points);
    return 0;
  }
  const lane_plan plan = plan_lanes(state, points, static_cast<std::int32_t>(round_lanes));
  HWY_ALIGN std::array<std::uint32_t, max_lanes_per_round> lane_states{};
  const std::span lanes(lane_states.data(), round_lanes);
  fill_lane_x_first_states(state, plan.lane_to_lane, lanes);
  by_exact_test.add_stream(plan.tail_state, plan.tail_points);
  return count_rounds_hits<successive_points_walk, Verdicts>(lanes, {}, plan.points_per_lane, band);
}

// A run's first `groups` groups of a round's lanes-many streams.  Where the
// streams are shorter than the groups are many, each point of theirs is
// counted across all the groups' streams at once (one call, `groups`
// rounds, per point); otherwise each group's streams fill the lanes, one
// stream a lane, for `points` rounds.  Either way no call has fewer rounds
// than the other way would give it.
template <class Verdicts>
static HWY_INLINE std::int32_t count_grouped_streams_hits(stream_run run, std::int32_t groups,
                                                          near_circle_band band) {
  const auto round_lanes = static_cast<std::int32_t>(lanes_per_round());
  HWY_ALIGN std::array<std::uint32_t, max_lanes_per_round> lane_states{};
  const std::span lanes(lane_states.data(), static_cast<std::size_t>(round_lanes));
  std::int32_t hits = 0;
  if (run.points <= groups) {
    for (std::int32_t point = 0; point < run.points; ++point) {
      const lane_progression across = x_first_states_of_point(run, point);
      fill_lanes_in_progression(across.first, across.step, lanes);
      hits += count_rounds_hits<across_streams_walk, Verdicts>(
          lanes, across_streams_walk(across.step, round_lanes), groups, band);
    }
    return hits;
  }
  const lane_progression starts = x_first_states_of_point(run, 0);
  for (std::int32_t group = 0; group < groups; ++group) {
    const auto first_stream = static_cast<std::uint32_t>(group * round_lanes);
    fill_lanes_in_progression(starts.first + first_stream * starts.step, starts.step, lanes);
    hits += count_rounds_hits<successive_points_walk, Verdicts>(lanes, {}, run.points, band);
  }
  return hits;
}

// Every stream of every run: the streams that fill whole groups of lanes
// together, the few left over one by one, as single streams, and all that
// fills no round decided together by the exact test.
template <class Verdicts>
static HWY_INLINE std::int32_t count_runs_hits_in_lanes(std::span<const stream_run> runs,
                                                        near_circle_band band) {
  const auto round_lanes = static_cast<std::int32_t>(lanes_per_round());
  tail_batch left_over;
  std::int32_t hits = 0;
  for (const stream_run run : runs) {
    if (run.points <= 0 || run.streams <= 0) {
      continue;
    }
    const std::int32_t groups = run.streams / round_lanes;
    if (groups > 0) {
      hits += count_grouped_streams_hits<Verdicts>(run, groups, band);
    }
    for (std::int32_t stream = groups * round_lanes; stream < run.streams; ++stream) {
      hits += count_stream_rounds_hits<Verdicts>(start_of_stream(run, stream), run.points, band,
                                                 left_over);
    }
  }
  return hits + left_over.hits();
}

#endif  // HWY_TARGET == HWY_SCALAR

// How this target's kernel walks a run.
static kernel_geometry geometry_of_this_target() {
#if HWY_TARGET == HWY_SCALAR
  return one_lane_geometry;
#else
  return geometry_of_vectors(hn::Lanes(state_tag()), max_lanes_per_vector);
#endif
}

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
