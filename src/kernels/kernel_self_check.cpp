#include "kernels/kernel_self_check.hpp"

#include <algorithm>
#include <array>

#include "reference_loop.hpp"
#include "team_split.hpp"

namespace quorvane {

namespace {

// Not a multiple of any lane count, so every kernel also draws a tail; long
// enough for several rounds of the widest (AVX-512: 64 lanes).
constexpr std::int32_t points_per_stream = 389;

constexpr std::array<std::uint32_t, 3> check_states{thread_seed(1), thread_seed(35), 0xFFFFFFFFU};

// The proven band, one that sends about half of the points to the exact
// test (mixing both decisions within a vector), and one that sends them all.
constexpr std::array<near_circle_band, 3> check_bands{
    proven_band,
    near_circle_band{11718, 19531},
    near_circle_band{-1, 2147483647},
};

}  // namespace

bool path_agrees_with_literal(sampler_path path, stream_counter counter) {
  return std::ranges::all_of(check_states, [path, counter](std::uint32_t state) {
    const std::int32_t expected = count_hits_literal(state, points_per_stream);
    return std::ranges::all_of(check_bands, [&](near_circle_band band) {
      return counter(path, state, points_per_stream, band) == expected;
    });
  });
}

sampler_path first_sound_path(std::span<const sampler_path> candidates, stream_counter counter) {
  const auto sound = std::ranges::find_if(
      candidates, [counter](sampler_path path) { return path_agrees_with_literal(path, counter); });
  return sound != candidates.end() ? *sound : sampler_path::literal;
}

}  // namespace quorvane
