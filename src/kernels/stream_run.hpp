#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvane {

// The most lanes a round of any target has (2048-bit SVE: 64 lanes, four
// vectors).  A run of a multiple of this many streams fills whole groups of
// lanes on every target.
inline constexpr std::size_t most_lanes_per_round = 256;

// A multiple of a round's lanes on the common targets (SSSE3, SSE4 and NEON
// twice over, AVX2, AVX-512, SVE up to 512 bits): a run of a multiple of this
// many streams fills whole groups of lanes there.
inline constexpr std::size_t common_lanes_per_round = 64;

// A run: `streams` rand_r streams of one length, `points` consecutive points
// each, the i-th starting at state first_state + i * state_stride (mod
// 2^32).  Consecutive thread numbers' seeds are such a progression, so a huge
// team's streams are a few runs rather than thousands of streams; a single
// stream is a run of one.  Counting many streams at once, a kernel fills its
// lanes from the progression directly.
struct stream_run {
  std::uint32_t first_state;
  std::uint32_t state_stride;
  std::int32_t streams;
  std::int32_t points;
};

// One stream of `points` points from `state`: a run of one.
constexpr stream_run single_stream(std::uint32_t state, std::int32_t points) {
  return {state, 0U, 1, points};
}

// The state stream `stream` of `run` starts from.
constexpr std::uint32_t start_of_stream(stream_run run, std::int32_t stream) {
  return run.first_state + static_cast<std::uint32_t>(stream) * run.state_stride;
}

}  // namespace quorvane
