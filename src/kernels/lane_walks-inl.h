// How the lanes of a round walk through the points (lane_plan.hpp): the
// round's jump, the jumps of up to a block of rounds, and so how the exact
// test rebuilds a near point's state from the lanes' states at its block's
// start.  One type for each way, the policy the round loop takes.  Included
// by lane_kernel-inl.h once per Highway target.

// Per-target include guard: the toggle lets each target's pass see the body.
#if defined(QUORVANE_KERNELS_LANE_WALKS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUORVANE_KERNELS_LANE_WALKS_INL_H_
#undef QUORVANE_KERNELS_LANE_WALKS_INL_H_
#else
#define QUORVANE_KERNELS_LANE_WALKS_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernels/lane_vectors-inl.h"
#include "kernels/near_log-inl.h"
#include "kernels/rand_r_lanes-inl.h"
#include "rand_r_generator.hpp"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// Room for the jumps of up to a block of rounds, where a walk builds them.
using block_jumps = std::array<lcg_step, rounds_per_block + 1>;

// From a round's lanes to the same lanes r rounds on, for r up to a block,
// where each lane holds successive points: powers of to_next_point, fixed at
// compile time, so that a short stream does not build them again.
inline constexpr block_jumps next_point_jumps_by_rounds = [] {
  block_jumps by_rounds{};
  by_rounds[0] = lcg_step{1U, 0U};
  for (std::size_t rounds = 1; rounds < by_rounds.size(); ++rounds) {
    by_rounds.at(rounds) = then(by_rounds.at(rounds - 1), to_next_point);
  }
  return by_rounds;
}();

// Each lane holds successive points of one stream, and a round
// moves every lane on by one point.
class successive_points_walk {
 public:
  static std::span<const lcg_step> jumps_by_rounds(std::int32_t /*round_count*/,
                                                   block_jumps& /*room*/) {
    return next_point_jumps_by_rounds;
  }

  // A lane's next x state, from its scaled x and y states of this round.
  // The next x state is also y's moved on by the jump to y: AVX2 takes it
  // so, which leaves it one constant fewer to hold in registers.  The others
  // jump from x, which keeps y off the chain of jumps, where SSSE3's
  // emulated multiplies are slow.
  static HWY_INLINE state_vector next_round(state_vector x_states, state_vector y_states) {
    const state_tag states;
    if constexpr (HWY_TARGET == HWY_AVX2) {
      return apply_to_lanes(states, scaled(x_first_state_to_y_first_state), y_states);
    } else {
      static_cast<void>(y_states);
      return apply_to_lanes(states, scaled(to_next_point), x_states);
    }
  }
};

// The lanes hold one point of as many consecutive streams of a run, the same
// point of each: a round moves every lane on by that many streams, which adds
// a constant, `stream_step` (the progression's step) times the lanes.
class across_streams_walk {
 public:
  across_streams_walk(std::uint32_t stream_step, std::int32_t lanes)
      : round_step(static_cast<std::uint32_t>(lanes) * stream_step),
        scaled_round_step(round_step << state_scale_shift) {}

  // r rounds add the round's step r times.  Built up to a block, but no
  // further than `round_count` rounds go: a short call pays for no more
  // set-up than it uses.
  std::span<const lcg_step> jumps_by_rounds(std::int32_t round_count, block_jumps& room) const {
    const auto longest_block = static_cast<std::size_t>(
        std::min<std::int32_t>(round_count, static_cast<std::int32_t>(rounds_per_block)));
    for (std::size_t rounds = 0; rounds <= longest_block; ++rounds) {
      room[rounds] = {1U, static_cast<std::uint32_t>(rounds) * round_step};
    }
    return room;
  }

  [[nodiscard]] HWY_INLINE state_vector next_round(state_vector x_states,
                                                   state_vector /*y_states*/) const {
    return hn::Add(x_states, hn::Set(state_tag(), scaled_round_step));
  }

 private:
  std::uint32_t round_step;
  std::uint32_t scaled_round_step;
};

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
