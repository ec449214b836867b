#pragma once

// How a lane kernel walks a run of streams, which decides which of its
// branches a run reaches: the one rule the kernels take their geometry from
// and the tests walk every vector length by.

#include <algorithm>
#include <cstddef>

namespace quorvane {

struct kernel_geometry {
  std::size_t lanes_per_round;   // points one round of the lanes draws
  std::size_t rounds_per_block;  // rounds between two passes of the exact test; 0: no blocks
  // Near points, or points that fill no round, gathered before they are
  // decided together; 0: no batch.
  std::size_t batch_capacity;
};

// Points the exact test gathers before it decides them together.
inline constexpr std::size_t points_per_batch = 1024;

// Independent vectors hide the latency of each vector's chain of jumps.
// Vectors of up to 256 bits (8 lanes) take eight a round: a 32-bit multiply
// takes 10 cycles on recent Intel cores, and eight chains keep enough in
// flight.  Wider vectors take four, so that a round stays short enough for
// the streams of large teams (2048-bit SVE: 256 points).
constexpr std::size_t vectors_per_round_of(std::size_t max_lanes_per_vector) {
  return max_lanes_per_vector <= 8 ? 8 : 4;
}

// Rounds between two passes of the exact test: a block's log of near points
// (one bit a point) stays within 16 KiB, L1-resident, and a block draws at
// most 16384 points, so that the start-up check's streams cross several
// blocks on every vector length (the widest, 2048-bit SVE, takes 64 rounds a
// block).
constexpr std::size_t rounds_per_block_of(std::size_t max_lanes_per_vector) {
  constexpr std::size_t log_bytes = 16384;
  constexpr std::size_t points_per_block_at_most = 16384;
  const std::size_t max_lanes_per_round =
      max_lanes_per_vector * vectors_per_round_of(max_lanes_per_vector);
  const std::size_t max_entry_bytes = max_lanes_per_round / 8;
  return std::min({std::size_t{256}, log_bytes / max_entry_bytes,
                   points_per_block_at_most / max_lanes_per_round});
}

// The geometry of a kernel whose vectors hold `lanes_per_vector` 32-bit
// lanes, on a target whose vectors hold up to `max_lanes_per_vector` (the
// same, but on a scalable target).
constexpr kernel_geometry geometry_of_vectors(std::size_t lanes_per_vector,
                                              std::size_t max_lanes_per_vector) {
  return {lanes_per_vector * vectors_per_round_of(max_lanes_per_vector),
          rounds_per_block_of(max_lanes_per_vector), points_per_batch};
}

// One lane, each point decided as it is drawn: no rounds to fill, no blocks, no batch.
inline constexpr kernel_geometry one_lane_geometry{1, 0, 0};

}  // namespace quorvane
