#include "path_counting.hpp"

#include <optional>

#include "kernels/lane_kernels.hpp"
#include "plain_loop.hpp"

namespace quorvane {

std::int32_t count_runs_hits(sampler_path path, std::span<const stream_run> runs,
                             near_circle_band band) {
  // A path this build does not hold is counted exactly by the plain loop too.
  const std::optional<target_kernels> kernels =
      path == sampler_path::plain_loop ? std::nullopt : kernels_for_target(path.target);
  if (kernels.has_value()) {
    return kernels->count_runs_hits(runs, band);
  }
  std::int32_t hits = 0;
  for (const stream_run run : runs) {
    for (std::int32_t stream = 0; stream < run.streams; ++stream) {
      hits += count_plain_loop_hits(start_of_stream(run, stream), run.points);
    }
  }
  return hits;
}

}  // namespace quorvane
