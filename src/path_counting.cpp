#include "path_counting.hpp"

#include "kernels/lane_kernels.hpp"
#include "plain_loop.hpp"

namespace quorvane {

namespace {

// The kernel `path` counts with; nullptr for the plain loop, and for a path
// this build does not hold, which the plain loop still counts exactly.
lane_kernel kernel_of(sampler_path path) {
  return path == sampler_path::plain_loop ? nullptr : kernel_for_target(path.target);
}

std::int32_t count_with(lane_kernel kernel, std::uint32_t state, std::int32_t points,
                        near_circle_band band) {
  return kernel != nullptr ? kernel(state, points, band) : count_plain_loop_hits(state, points);
}

}  // namespace

std::int32_t count_stream_hits(sampler_path path, std::uint32_t state, std::int32_t points,
                               near_circle_band band) {
  return count_with(kernel_of(path), state, points, band);
}

std::int32_t count_runs_hits(sampler_path path, std::span<const segment_run> runs,
                             near_circle_band band) {
  const runs_kernel kernel =
      path == sampler_path::plain_loop ? nullptr : runs_kernel_for_target(path.target);
  if (kernel != nullptr) {
    return kernel(runs, band);
  }
  std::int32_t hits = 0;
  for (const segment_run run : runs) {
    for (std::int32_t stream = 0; stream < run.streams; ++stream) {
      hits += count_plain_loop_hits(start_of_stream(run, stream), run.points);
    }
  }
  return hits;
}

}  // namespace quorvane
