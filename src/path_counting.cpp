#include "path_counting.hpp"

#include "kernels/lane_kernels.hpp"
#include "reference_loop.hpp"

namespace quorvane {

namespace {

// The kernel `path` counts with; nullptr for the literal loop, and for a path
// this build does not hold, which the literal loop still counts exactly.
lane_kernel kernel_of(sampler_path path) {
  return path == sampler_path::literal ? nullptr : kernel_for_target(path.target);
}

std::int32_t count_with(lane_kernel kernel, std::uint32_t state, std::int32_t points,
                        near_circle_band band) {
  return kernel != nullptr ? kernel(state, points, band) : count_hits_literal(state, points);
}

}  // namespace

std::int32_t count_stream_hits(sampler_path path, std::uint32_t state, std::int32_t points,
                               near_circle_band band) {
  return count_with(kernel_of(path), state, points, band);
}

std::int32_t count_runs_hits(sampler_path path, std::span<const segment_run> runs,
                             near_circle_band band) {
  const runs_kernel kernel =
      path == sampler_path::literal ? nullptr : runs_kernel_for_target(path.target);
  if (kernel != nullptr) {
    return kernel(runs, band);
  }
  std::int32_t hits = 0;
  for (const segment_run run : runs) {
    for (std::int32_t stream = 0; stream < run.streams; ++stream) {
      hits += count_hits_literal(start_of_stream(run, stream), run.points);
    }
  }
  return hits;
}

}  // namespace quorvane
