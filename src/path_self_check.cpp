#include "path_self_check.hpp"

#include <algorithm>
#include <array>

#include "path_check_streams.hpp"

namespace quorvane {

bool path_counts_known_answers(sampler_path path, const runs_counter& count_runs) {
  const bool streams_hold = std::ranges::all_of(check_streams, [&](const check_stream& stream) {
    const std::array runs{single_stream(stream.state, stream.points)};
    return count_runs(path, runs, stream.band) == stream.hits;
  });
  return streams_hold && std::ranges::all_of(check_runs, [&](const check_run& row) {
           return count_runs(path, row.runs, row.band) == row.hits;
         });
}

sampler_path first_sound_path(std::span<const sampler_path> candidates,
                              const runs_counter& count_runs) {
  const auto sound = std::ranges::find_if(
      candidates, [&](sampler_path path) { return path_counts_known_answers(path, count_runs); });
  return sound != candidates.end() ? *sound : sampler_path::plain_loop;
}

}  // namespace quorvane
