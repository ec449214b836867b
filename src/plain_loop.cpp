/*
 * Counts hits point by point with the C library's rand_r.
 */
#include "plain_loop.hpp"

#include <cstdlib>

#include "quarter_circle.hpp"

namespace quorvane {

std::int32_t count_plain_loop_hits(std::uint32_t state, std::int32_t points) {
  std::int32_t hits = 0;
  for (std::int32_t drawn = 0; drawn < points; ++drawn) {
    // Both calls advance the same state, so x must be drawn before y.
    const auto x_value = static_cast<std::uint32_t>(rand_r(&state));
    const auto y_value = static_cast<std::uint32_t>(rand_r(&state));
    if (hit_by_doubles(x_value, y_value)) {
      ++hits;
    }
  }
  return hits;
}

}  // namespace quorvane
