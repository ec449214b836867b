#include "path_self_check.hpp"

#include <algorithm>

#include "path_check_streams.hpp"

namespace quorvane {

bool path_counts_known_answers(sampler_path path, const stream_counter& counter) {
  return std::ranges::all_of(check_streams, [&](const check_stream& stream) {
    return counter(path, stream.state, stream.points, stream.band) == stream.hits;
  });
}

sampler_path first_sound_path(std::span<const sampler_path> candidates,
                              const stream_counter& counter) {
  const auto sound = std::ranges::find_if(
      candidates, [&](sampler_path path) { return path_counts_known_answers(path, counter); });
  return sound != candidates.end() ? *sound : sampler_path::literal;
}

}  // namespace quorvane
