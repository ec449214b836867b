#include <immintrin.h>

#include <array>
#include <cstddef>

#include "lane_kernels.hpp"
#include "lane_plan.hpp"
#include "literal_sampler.hpp"
#include "rand_r_generator.hpp"

// Only the functions in this file carry the AVX2 target, so nothing that other
// files share (inline functions, templates) is ever compiled for AVX2 and
// picked by the linker for a processor that lacks it.
#define QUORVANE_AVX2 [[gnu::target("avx2")]]

namespace quorvane {

namespace {

constexpr std::size_t lanes_per_vector = 8;
// Independent vectors hide the latency of each vector's chain of jumps.
constexpr std::size_t vectors = 4;
constexpr std::size_t avx2_lanes = lanes_per_vector * vectors;

// apply() on eight lanes.
struct lcg_step_vector {
  __m256i multiplier;
  __m256i increment;
};

QUORVANE_AVX2 inline lcg_step_vector broadcast(lcg_step step) {
  return {_mm256_set1_epi32(static_cast<int>(step.multiplier)),
          _mm256_set1_epi32(static_cast<int>(step.increment))};
}

QUORVANE_AVX2 inline __m256i apply_vector(const lcg_step_vector& step, __m256i states) {
  return _mm256_add_epi32(_mm256_mullo_epi32(states, step.multiplier), step.increment);
}

// coarse_radius2() on eight lanes: each lane packs x's top bits into its low
// 16-bit half and y's into its high half (where they already stand in the
// state), and one multiply-add of the halves gives Hx^2 + Hy^2.
QUORVANE_AVX2 inline __m256i coarse_radius2_vector(__m256i x_first_states, __m256i y_first_states) {
  const __m256i x_top =
      _mm256_and_si256(_mm256_srli_epi32(x_first_states, 16), _mm256_set1_epi32(0x7FF));
  const __m256i y_top_high = _mm256_and_si256(y_first_states, _mm256_set1_epi32(0x07FF0000));
  const __m256i packed = _mm256_or_si256(x_top, y_top_high);
  return _mm256_madd_epi16(packed, packed);
}

// The exact test for the lanes whose bit is set in `lane_mask`, from the
// first states of their points' x values.
QUORVANE_AVX2 std::int32_t exact_hits_of_lanes(__m256i x_first_states, int lane_mask) {
  alignas(32) std::array<std::uint32_t, lanes_per_vector> states{};
  _mm256_store_si256(reinterpret_cast<__m256i*>(states.data()), x_first_states);
  std::int32_t hits = 0;
  for (std::size_t lane = 0; lane < lanes_per_vector; ++lane) {
    if ((lane_mask & (1 << lane)) != 0) {
      hits += static_cast<std::int32_t>(exact_hit_from_x_first_state(states[lane]));
    }
  }
  return hits;
}

QUORVANE_AVX2 std::int32_t sum_lanes(__m256i counts) {
  const __m128i halves =
      _mm_add_epi32(_mm256_castsi256_si128(counts), _mm256_extracti128_si256(counts, 1));
  const __m128i pairs = _mm_add_epi32(halves, _mm_shuffle_epi32(halves, 0x4E));
  const __m128i total = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0xB1));
  return _mm_cvtsi128_si32(total);
}

QUORVANE_AVX2 std::int32_t count_lane_hits(const lane_plan<avx2_lanes>& plan,
                                           near_circle_band band) {
  // Plain arrays: vector types lose their alignment attributes as template arguments.
  __m256i states[vectors];      // NOLINT(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays)
  __m256i not_inside[vectors];  // NOLINT(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays)
  for (std::size_t vector = 0; vector < vectors; ++vector) {
    states[vector] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
        plan.lane_x_first_states.data() + vector * lanes_per_vector));
    not_inside[vector] = _mm256_setzero_si256();
  }
  const lcg_step_vector x_to_y = broadcast(x_first_state_to_y_first_state);
  const lcg_step_vector to_next = broadcast(to_next_point);
  const __m256i inside_at_most = _mm256_set1_epi32(band.inside_at_most);
  const __m256i outside_above = _mm256_set1_epi32(band.outside_above);
  std::int32_t exact_hits = 0;
  for (std::int32_t round = 0; round < plan.points_per_lane; ++round) {
#pragma GCC unroll 4
    for (std::size_t vector = 0; vector < vectors; ++vector) {
      const __m256i x_first = states[vector];
      states[vector] = apply_vector(to_next, x_first);
      const __m256i coarse = coarse_radius2_vector(x_first, apply_vector(x_to_y, x_first));
      // A true comparison is all ones, -1 as an integer.
      const __m256i beyond_inside = _mm256_cmpgt_epi32(coarse, inside_at_most);
      const __m256i outside = _mm256_cmpgt_epi32(coarse, outside_above);
      not_inside[vector] = _mm256_sub_epi32(not_inside[vector], beyond_inside);
      const int near_mask =
          _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(outside, beyond_inside)));
      if (near_mask != 0) [[unlikely]] {
        exact_hits += exact_hits_of_lanes(x_first, near_mask);
      }
    }
  }
  std::int32_t sure_hits = plan.points_per_lane * static_cast<std::int32_t>(avx2_lanes);
  for (const __m256i counts : not_inside) {
    sure_hits -= sum_lanes(counts);
  }
  return sure_hits + exact_hits;
}

}  // namespace

std::int32_t count_hits_avx2(std::uint32_t state, std::int32_t points, near_circle_band band) {
  const lane_plan<avx2_lanes> plan = plan_lanes<avx2_lanes>(state, points);
  return count_lane_hits(plan, band) + count_hits_literal(plan.tail_state, plan.tail_points);
}

}  // namespace quorvane
