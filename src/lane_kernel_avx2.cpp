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
// Four independent vectors hide the latency of each vector's serial chain of
// six multiplies per point.
constexpr std::size_t vectors = 4;
constexpr std::size_t avx2_lanes = lanes_per_vector * vectors;

QUORVANE_AVX2 inline __m256i lcg_vector(__m256i state) {
  const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(rand_r_lcg.multiplier));
  const __m256i increment = _mm256_set1_epi32(static_cast<int>(rand_r_lcg.increment));
  return _mm256_add_epi32(_mm256_mullo_epi32(state, multiplier), increment);
}

// rand_r_output() and next_rand_r() on eight lanes at once.
QUORVANE_AVX2 inline __m256i next_rand_r_vector(__m256i& state) {
  const __m256i first = lcg_vector(state);
  const __m256i second = lcg_vector(first);
  const __m256i third = lcg_vector(second);
  state = third;
  const __m256i high = _mm256_and_si256(_mm256_slli_epi32(first, 4), _mm256_set1_epi32(0x7FF00000));
  const __m256i middle =
      _mm256_and_si256(_mm256_srli_epi32(second, 6), _mm256_set1_epi32(0x000FFC00));
  const __m256i low = _mm256_and_si256(_mm256_srli_epi32(third, 16), _mm256_set1_epi32(0x000003FF));
  return _mm256_or_si256(_mm256_or_si256(high, middle), low);
}

// squared_radius_estimate() on eight lanes.
QUORVANE_AVX2 inline __m256 squared_radius_vector(__m256i x_values, __m256i y_values) {
  const __m256 x = _mm256_cvtepi32_ps(x_values);
  const __m256 y = _mm256_cvtepi32_ps(y_values);
  return _mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y));
}

// The exact test for the lanes the cheap test could not decide.
QUORVANE_AVX2 std::int32_t exact_hits_of_lanes(__m256i x_values, __m256i y_values, int lane_mask) {
  alignas(32) std::array<std::uint32_t, lanes_per_vector> xs{};
  alignas(32) std::array<std::uint32_t, lanes_per_vector> ys{};
  _mm256_store_si256(reinterpret_cast<__m256i*>(xs.data()), x_values);
  _mm256_store_si256(reinterpret_cast<__m256i*>(ys.data()), y_values);
  std::int32_t hits = 0;
  for (std::size_t lane = 0; lane < lanes_per_vector; ++lane) {
    if ((lane_mask & (1 << lane)) != 0) {
      hits += static_cast<std::int32_t>(exact_hit(xs[lane], ys[lane]));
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
  __m256i states[vectors];     // NOLINT(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays)
  __m256i sure_hits[vectors];  // NOLINT(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays)
  for (std::size_t vector = 0; vector < vectors; ++vector) {
    states[vector] = _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(plan.lane_states.data() + vector * lanes_per_vector));
    sure_hits[vector] = _mm256_setzero_si256();
  }
  const __m256 low = _mm256_set1_ps(band.low);
  const __m256 high = _mm256_set1_ps(band.high);
  std::int32_t exact_hits = 0;
  for (std::int32_t round = 0; round < plan.points_per_lane; ++round) {
#pragma GCC unroll 4
    for (std::size_t vector = 0; vector < vectors; ++vector) {
      const __m256i x_values = next_rand_r_vector(states[vector]);
      const __m256i y_values = next_rand_r_vector(states[vector]);
      const __m256 estimate = squared_radius_vector(x_values, y_values);
      const __m256 inside = _mm256_cmp_ps(estimate, low, _CMP_LE_OQ);
      const __m256 not_outside = _mm256_cmp_ps(estimate, high, _CMP_LE_OQ);
      // A true comparison is all ones, -1 as an integer.
      sure_hits[vector] = _mm256_sub_epi32(sure_hits[vector], _mm256_castps_si256(inside));
      const int near_mask = _mm256_movemask_ps(_mm256_andnot_ps(inside, not_outside));
      if (near_mask != 0) [[unlikely]] {
        exact_hits += exact_hits_of_lanes(x_values, y_values, near_mask);
      }
    }
  }
  std::int32_t hits = exact_hits;
  for (const __m256i counts : sure_hits) {
    hits += sum_lanes(counts);
  }
  return hits;
}

}  // namespace

std::int32_t count_hits_avx2(std::uint32_t state, std::int32_t points, near_circle_band band) {
  const lane_plan<avx2_lanes> plan = plan_lanes<avx2_lanes>(state, points);
  return count_lane_hits(plan, band) + count_hits_literal(plan.tail_state, plan.tail_points);
}

}  // namespace quorvane
