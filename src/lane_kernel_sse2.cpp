#include <emmintrin.h>

#include <array>
#include <cstddef>

#include "lane_kernels.hpp"
#include "lane_plan.hpp"
#include "literal_sampler.hpp"
#include "rand_r_generator.hpp"

// SSE2 is part of every x86-64 processor, so this kernel needs no target
// attribute and runs wherever the program does.
#define QUORVANE_LANE_TARGET

namespace quorvane {

namespace {

using lane_vector = __m128i;
constexpr std::size_t lanes_per_vector = 4;
// Independent vectors hide the latency of each vector's chain of jumps.
constexpr std::size_t vectors = 4;

struct lcg_step_vector {
  __m128i multiplier;
  __m128i increment;
};

inline lcg_step_vector broadcast(lcg_step step) {
  return {_mm_set1_epi32(static_cast<int>(step.multiplier)),
          _mm_set1_epi32(static_cast<int>(step.increment))};
}

// apply() on four lanes.  SSE2 multiplies only the even 32-bit lanes (into
// 64-bit products), so the odd lanes are shifted down and multiplied apart,
// and the low halves of the four products are put back together.
inline __m128i apply_vector(const lcg_step_vector& step, __m128i states) {
  const __m128i even = _mm_mul_epu32(states, step.multiplier);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(states, 32), step.multiplier);
  const __m128i products =
      _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
  return _mm_add_epi32(products, step.increment);
}

inline __m128i load_lanes(const std::uint32_t* lanes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
}

inline void store_lanes(std::uint32_t* lanes, __m128i values) {
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), values);
}

inline __m128i splat(std::int32_t value) { return _mm_set1_epi32(value); }

inline __m128i zero_lanes() { return _mm_setzero_si128(); }

// coarse_radius2() on four lanes: x's top bits in each lane's low 16-bit
// half, y's in its high half (where they already stand in the state), and one
// multiply-add of the halves gives Hx^2 + Hy^2.
inline __m128i coarse_radius2_vector(__m128i x_first_states, __m128i y_first_states) {
  const __m128i x_top = _mm_and_si128(_mm_srli_epi32(x_first_states, 16), _mm_set1_epi32(0x7FF));
  const __m128i y_top_high = _mm_and_si128(y_first_states, _mm_set1_epi32(0x07FF0000));
  const __m128i packed = _mm_or_si128(x_top, y_top_high);
  return _mm_madd_epi16(packed, packed);
}

inline __m128i greater_than(__m128i a, __m128i b) { return _mm_cmpgt_epi32(a, b); }

inline __m128i subtract(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }

inline __m128i and_not(__m128i a, __m128i b) { return _mm_andnot_si128(a, b); }

inline int lane_bits(__m128i mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)); }

inline std::int32_t sum_lanes(__m128i counts) {
  const __m128i pairs = _mm_add_epi32(counts, _mm_shuffle_epi32(counts, 0x4E));
  const __m128i total = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0xB1));
  return _mm_cvtsi128_si32(total);
}

#include "lane_kernel_loop.inc"

}  // namespace

std::int32_t count_hits_sse2(std::uint32_t state, std::int32_t points, near_circle_band band) {
  return count_stream_hits_with_lanes(state, points, band);
}

}  // namespace quorvane
