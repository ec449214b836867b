/*
 * Picks the way a run's hits are counted and does the counting. path_for_run() keeps tiny runs on
 * the literal loop; other runs go through the generator check and, if it passes, to
 * first_sound_path(), which gets the kernel paths and both count functions. Counting looks up the
 * kernel for the path's target and falls back to the literal loop where there is none.
 */
#include "sampler_path.hpp"

#include <hwy/targets.h>

#include <algorithm>
#include <limits>
#include <ostream>

#include "kernels/lane_kernels.hpp"
#include "path_self_check.hpp"
#include "reference_loop.hpp"
#include "team_split.hpp"

namespace quorvane {

std::string_view path_name(sampler_path path) {
  if (path == sampler_path::literal) {
    return "literal";
  }
  return hwy::TargetName(path.target);
}

std::ostream& operator<<(std::ostream& out, sampler_path path) { return out << path_name(path); }

bool processor_runs(sampler_path path) {
  if (path == sampler_path::literal) {
    return true;
  }
  return kernel_compiled_for(path.target) && (targets_this_processor_supports() & path.target) != 0;
}

// Keeps the order of the target list, since lanes_of_fastest_kernel() takes the front as the
// fastest.
std::vector<sampler_path> kernel_paths() {
  std::vector<sampler_path> paths;
  for (const std::int64_t target : kernel_targets_this_processor_runs()) {
    paths.push_back(sampler_path{target});
  }
  return paths;
}

sampler_path fastest_path(bool generator_verified) {
  if (!generator_verified) {
    return sampler_path::literal;
  }
  return first_sound_path(kernel_paths(), {count_stream_hits, count_runs_hits});
}

sampler_path choose_sampler_path(rand_r_function platform) {
  return fastest_path(generator_matches(platform));
}

std::int32_t lanes_of_fastest_kernel() {
  const std::vector<sampler_path> kernels = kernel_paths();
  if (kernels.empty()) {
    // With no kernel, this limit sends a run to the literal loop without the checks, unless one
    // stream or the team's drawing streams number 2147483647.
    return std::numeric_limits<std::int32_t>::max();
  }
  return shortest_stream_in_lanes(kernels.front().target);
}

sampler_path path_for_run(std::int32_t npoints, std::int32_t team, rand_r_function platform) {
  // The checks cost more than a run of a few points; the literal loop counts
  // such a run exactly as a kernel would.
  const std::int32_t lanes = lanes_of_fastest_kernel();
  const std::int32_t longest_stream = npoints <= 0 ? 0 : thread_quota(npoints, team, 0);
  const std::int32_t drawing_streams = drawing_threads(npoints, team);
  // Both must be short, as a kernel can also fill its lanes across streams. With 16 lanes, 10
  // points on 4 threads (longest 3, drawing 4) stay literal, while 1000 on 1000 (longest 1,
  // drawing 1000) go on to the checks.
  if (longest_stream < lanes && drawing_streams < lanes) {
    return sampler_path::literal;
  }
  return choose_sampler_path(platform);
}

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
      // Each stream restarts from its own state: 3 streams of 5 points make three calls.
      hits += count_hits_literal(start_of_stream(run, stream), run.points);
    }
  }
  return hits;
}

}  // namespace quorvane
