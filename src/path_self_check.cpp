/*
 * Screens candidate paths by comparing their counts with known hits; a single wrong count rejects
 * a path.
 */
#include "path_self_check.hpp"

#include <algorithm>

#include "path_check_streams.hpp"

namespace quorvane {

bool path_counts_known_answers(sampler_path path, const path_counters& counters) {
  const bool streams_hold = std::ranges::all_of(check_streams, [&](const check_stream& stream) {
    return counters.count_stream(path, stream.state, stream.points, stream.band) == stream.hits;
  });
  // Runs are counted only after every single stream has matched.
  return streams_hold && std::ranges::all_of(check_runs, [&](const check_run& row) {
           return counters.count_runs(path, row.runs, row.band) == row.hits;
         });
}

sampler_path first_sound_path(std::span<const sampler_path> candidates,
                              const path_counters& counters) {
  // The search stops at the first path that passes, so the order of the candidates decides.
  const auto sound = std::ranges::find_if(
      candidates, [&](sampler_path path) { return path_counts_known_answers(path, counters); });
  // An empty candidate list also ends in the plain loop.
  return sound != candidates.end() ? *sound : sampler_path::plain_loop;
}

}  // namespace quorvane
