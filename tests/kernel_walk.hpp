#pragma once

// A stream walked the way a lane kernel of a given geometry walks it, point
// by point, from the C library's rand_r: which points it draws in whole
// rounds and which in its tail, which block of rounds each falls in, its
// coarse radius R, and which points go to the exact test for a band.  Written
// from the kernels' rules, not from their code, for the tests that prove what
// the start-up check's streams reach and for fake kernels wrong in one branch.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kernels/kernel_geometry.hpp"
#include "quarter_circle.hpp"

namespace quorvane::walk {

// The geometries of every target the build may hold, whether or not this
// processor runs it, by the kernels' own rule: x86's and NEON's fixed
// vectors of 4, 8 and 16 lanes, and SVE's scalable ones of 4 to 64 lanes (128
// to 2048 bits).
inline constexpr std::array<kernel_geometry, 8> every_vector_length{{
    geometry_of_vectors(4, 4),
    geometry_of_vectors(8, 8),
    geometry_of_vectors(16, 16),
    geometry_of_vectors(4, 64),
    geometry_of_vectors(8, 64),
    geometry_of_vectors(16, 64),
    geometry_of_vectors(32, 64),
    geometry_of_vectors(64, 64),
}};

struct drawn_point {
  std::uint32_t x;
  std::uint32_t y;
};

inline std::vector<drawn_point> draw_points(unsigned int state, std::int64_t count) {
  std::vector<drawn_point> drawn;
  for (std::int64_t point = 0; point < count; ++point) {
    const auto x = static_cast<std::uint32_t>(rand_r(&state));
    const auto y = static_cast<std::uint32_t>(rand_r(&state));
    drawn.push_back({x, y});
  }
  return drawn;
}

inline std::int64_t coarse_radius_of(drawn_point point) {
  const std::int64_t x_top = point.x >> 20U;
  const std::int64_t y_top = point.y >> 20U;
  return x_top * x_top / 256 + y_top * y_top / 256;
}

inline bool inside_the_circle(drawn_point point) {
  const double x = static_cast<double>(point.x) / 2147483647.0;
  const double y = static_cast<double>(point.y) / 2147483647.0;
  return x * x + y * y <= 1.0;
}

// What a kernel counts for a point with `band`: sure hits and misses by R
// alone, the rest by the exact test.
inline bool counted_as_hit(drawn_point point, near_circle_band band) {
  const std::int64_t coarse = coarse_radius_of(point);
  if (coarse <= band.inside_at_most) {
    return true;
  }
  return coarse <= band.outside_above && inside_the_circle(point);
}

inline bool goes_to_exact_test(drawn_point point, near_circle_band band) {
  const std::int64_t coarse = coarse_radius_of(point);
  return coarse > band.inside_at_most && coarse <= band.outside_above;
}

// Where each point of a stream of `points` falls for a kernel of `geometry`:
// the points that fill whole rounds are shared out in equal parts of
// successive points, one a lane, so that point p is drawn by lane
// p / rounds in round p % rounds; the rest are the tail.
struct stream_shape {
  std::int64_t points_in_rounds;  // the rest are the tail
  std::int64_t rounds;
  std::int64_t rounds_per_block;  // 0: no blocks

  [[nodiscard]] bool in_rounds(std::int64_t point) const { return point < points_in_rounds; }
  [[nodiscard]] std::int64_t round_of(std::int64_t point) const {
    return rounds == 0 ? 0 : point % rounds;
  }
  [[nodiscard]] std::int64_t block_of(std::int64_t point) const {
    return rounds_per_block == 0 ? 0 : round_of(point) / rounds_per_block;
  }
  [[nodiscard]] std::int64_t blocks() const {
    return rounds_per_block == 0 ? 1 : (rounds + rounds_per_block - 1) / rounds_per_block;
  }
  [[nodiscard]] bool last_block_partial() const {
    return rounds_per_block != 0 && rounds % rounds_per_block != 0;
  }
};

inline stream_shape shape_of(kernel_geometry geometry, std::int64_t points) {
  const auto lanes = static_cast<std::int64_t>(geometry.lanes_per_round);
  // A stream shorter than one round is all tail.
  const std::int64_t rounds = points < lanes ? 0 : points / lanes;
  return {rounds * lanes, rounds, static_cast<std::int64_t>(geometry.rounds_per_block)};
}

}  // namespace quorvane::walk
