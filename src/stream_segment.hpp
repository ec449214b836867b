#pragma once

#include <cstdint>

namespace quorvane {

// A run of consecutive samples of one rand_r stream: the generator's state
// before the first of them, and how many there are.  A whole stream starts at
// its thread's seed; a piece of one starts where the jump-ahead lands.
struct stream_segment {
  std::uint32_t state;
  std::int32_t points;
};

}  // namespace quorvane
