// The exact test for many points at once: the lane kernels gather the points
// their coarse look could not settle and decide them here.  Included by
// lane_kernel-inl.h once per Highway target.

// Per-target include guard: the toggle lets each target's pass see the body.
#if defined(QUORVANE_KERNELS_EXACT_POINTS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QUORVANE_KERNELS_EXACT_POINTS_INL_H_
#undef QUORVANE_KERNELS_EXACT_POINTS_INL_H_
#else
#define QUORVANE_KERNELS_EXACT_POINTS_INL_H_
#endif

#include <hwy/highway.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernels/kernel_geometry.hpp"
#include "kernels/lane_plan.hpp"
#include "kernels/lane_vectors-inl.h"
#include "kernels/rand_r_lanes-inl.h"
#include "quarter_circle.hpp"
#include "rand_r_generator.hpp"

HWY_BEFORE_NAMESPACE();
namespace quorvane::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// The functions here are static: each target's copy belongs to the one file
// that includes this, which exports them.

static std::int32_t hits_point_by_point(std::span<const std::uint32_t> x_first_states) {
  std::int32_t hits = 0;
  for (const std::uint32_t x_first : x_first_states) {
    hits += static_cast<std::int32_t>(hit_from_x_first_state(x_first));
  }
  return hits;
}

#if HWY_TARGET == HWY_SCALAR

static HWY_NOINLINE std::int32_t exact_test_hits(std::span<const std::uint32_t> x_first_states,
                                                 std::int64_t /*margin*/) {
  return hits_point_by_point(x_first_states);
}

#else

// hit_from_x_first_state() for many points, a vector of them at a time:
// each point's two values as rand_r_generator.hpp forms them, then
// X^2 + Y^2 (below 2^63) against M^2 in 64-bit lanes, even and odd lanes
// apart.  A vector with a point within the rounding margin of the circle,
// where the integers must defer to the double-precision test, is decided
// point by point.
static HWY_NOINLINE std::int32_t exact_test_hits(std::span<const std::uint32_t> x_first_states,
                                                 std::int64_t margin) {
  const state_tag states;
  const hn::Repartition<std::int64_t, state_tag> wide;
  const std::size_t vector_lanes = hn::Lanes(states);
  const auto odd_lanes = [&](state_vector values) HWY_ATTR {
    if constexpr (std::endian::native == std::endian::big) {
      return hn::DupOdd(values);  // there an odd lane is a wide lane's lower half
    }
    return hn::BitCast(states, hn::ShiftRight<32>(hn::BitCast(wide, values)));
  };
  const auto sum_of_squares = [&](state_vector x, state_vector y) HWY_ATTR {
    return hn::BitCast(wide, hn::Add(hn::MulEven(x, x), hn::MulEven(y, y)));
  };
  const auto near_margin = [&](hn::Vec<decltype(wide)> sum) HWY_ATTR {
    return hn::And(hn::Gt(sum, hn::Set(wide, max_value_squared - margin - 1)),
                   hn::Lt(sum, hn::Set(wide, max_value_squared + margin + 1)));
  };
  std::int32_t hits = 0;
  std::size_t point = 0;
  for (; point + vector_lanes <= x_first_states.size(); point += vector_lanes) {
    const state_vector x_first = hn::LoadU(states, x_first_states.data() + point);
    const state_vector x = x_values_of_lanes(states, x_first);
    const state_vector y = y_values_of_lanes(states, x_first);
    const auto even_sums = sum_of_squares(x, y);
    const auto odd_sums = sum_of_squares(odd_lanes(x), odd_lanes(y));
    if (!hn::AllFalse(wide, hn::Or(near_margin(even_sums), near_margin(odd_sums)))) [[unlikely]] {
      hits += hits_point_by_point(x_first_states.subspan(point, vector_lanes));
      continue;
    }
    const auto m_squared = hn::Set(wide, max_value_squared);
    hits += static_cast<std::int32_t>(hn::CountTrue(wide, hn::Lt(even_sums, m_squared)) +
                                      hn::CountTrue(wide, hn::Lt(odd_sums, m_squared)));
  }
  return hits + hits_point_by_point(x_first_states.subspan(point));
}

// Points gathered by their x values' first states and decided in batches of
// points_per_batch (kernel_geometry.hpp: a tail's points and a block's near
// points alike), so that the exact tests run back to back, a vector at a
// time, free of the gathering's branches.
class exact_test_batch {
 public:
  static constexpr std::size_t capacity = points_per_batch;

  void add(std::uint32_t x_first_state) {
    gathered_states[gathered++] = x_first_state;
    if (gathered == capacity) {
      decide_gathered();
    }
  }

  std::int32_t hits() {
    decide_gathered();
    return decided_hits;
  }

 private:
  void decide_gathered() {
    decided_hits += exact_test_hits(std::span(gathered_states.data(), gathered), rounding_margin);
    gathered = 0;
  }

  std::array<std::uint32_t, capacity> gathered_states;  // written before it is read
  std::size_t gathered = 0;
  std::int32_t decided_hits = 0;
};

// A block's near points, gathered for the exact test.  Their full states are
// rebuilt from the lanes' states at the block's start by one precomputed jump
// (the lanes keep only the low bits).
class near_point_batch {
 public:
  explicit near_point_batch(std::span<const std::uint32_t> block_start_states)
      : lane_start_states(block_start_states) {}

  void add(lcg_step from_block_start, std::size_t lane) {
    points.add(apply(from_block_start, lane_start_states[lane]));
  }

  std::int32_t hits() { return points.hits(); }

 private:
  std::span<const std::uint32_t> lane_start_states;
  exact_test_batch points;
};

#endif  // HWY_TARGET == HWY_SCALAR

}  // namespace quorvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
