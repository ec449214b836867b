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
#define QUORVANE_LANE_TARGET [[gnu::target("avx2")]]

namespace quorvane {

namespace {

using lane_vector = __m256i;
constexpr std::size_t lanes_per_vector = 8;
// Independent vectors hide the latency of each vector's chain of jumps.
constexpr std::size_t vectors = 4;

struct lcg_step_vector {
  __m256i multiplier;
  __m256i increment;
};

QUORVANE_LANE_TARGET inline lcg_step_vector broadcast(lcg_step step) {
  return {_mm256_set1_epi32(static_cast<int>(step.multiplier)),
          _mm256_set1_epi32(static_cast<int>(step.increment))};
}

// apply() on eight lanes.
QUORVANE_LANE_TARGET inline __m256i apply_vector(const lcg_step_vector& step, __m256i states) {
  return _mm256_add_epi32(_mm256_mullo_epi32(states, step.multiplier), step.increment);
}

QUORVANE_LANE_TARGET inline __m256i load_lanes(const std::uint32_t* lanes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes));
}

QUORVANE_LANE_TARGET inline void store_lanes(std::uint32_t* lanes, __m256i values) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), values);
}

QUORVANE_LANE_TARGET inline __m256i splat(std::int32_t value) { return _mm256_set1_epi32(value); }

QUORVANE_LANE_TARGET inline __m256i zero_lanes() { return _mm256_setzero_si256(); }

// coarse_radius2() on eight lanes: x's top bits in each lane's low 16-bit
// half, y's in its high half (where they already stand in the state), and one
// multiply-add of the halves gives Hx^2 + Hy^2.
QUORVANE_LANE_TARGET inline __m256i coarse_radius2_vector(__m256i x_first_states,
                                                          __m256i y_first_states) {
  const __m256i x_top =
      _mm256_and_si256(_mm256_srli_epi32(x_first_states, 16), _mm256_set1_epi32(0x7FF));
  const __m256i y_top_high = _mm256_and_si256(y_first_states, _mm256_set1_epi32(0x07FF0000));
  const __m256i packed = _mm256_or_si256(x_top, y_top_high);
  return _mm256_madd_epi16(packed, packed);
}

QUORVANE_LANE_TARGET inline __m256i greater_than(__m256i a, __m256i b) {
  return _mm256_cmpgt_epi32(a, b);
}

QUORVANE_LANE_TARGET inline __m256i subtract(__m256i a, __m256i b) {
  return _mm256_sub_epi32(a, b);
}

QUORVANE_LANE_TARGET inline __m256i and_not(__m256i a, __m256i b) {
  return _mm256_andnot_si256(a, b);
}

QUORVANE_LANE_TARGET inline int lane_bits(__m256i mask) {
  return _mm256_movemask_ps(_mm256_castsi256_ps(mask));
}

QUORVANE_LANE_TARGET inline std::int32_t sum_lanes(__m256i counts) {
  const __m128i halves =
      _mm_add_epi32(_mm256_castsi256_si128(counts), _mm256_extracti128_si256(counts, 1));
  const __m128i pairs = _mm_add_epi32(halves, _mm_shuffle_epi32(halves, 0x4E));
  const __m128i total = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0xB1));
  return _mm_cvtsi128_si32(total);
}

#include "lane_kernel_loop.inc"

}  // namespace

std::int32_t count_hits_avx2(std::uint32_t state, std::int32_t points, near_circle_band band) {
  return count_stream_hits_with_lanes(state, points, band);
}

}  // namespace quorvane
