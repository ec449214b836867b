/*
 * Narrows the paths a thread could count on to one. A run too short to fill a kernel's lanes gets
 * the plain loop before any check. Otherwise the generator is verified first, and only if it
 * matches are the kernels tried, in order, against known answers.
 */
#include "path_choice.hpp"

#include <limits>

#include "cpu/processor_targets.hpp"
#include "kernels/lane_kernels.hpp"
#include "path_counting.hpp"
#include "path_self_check.hpp"
#include "team_split.hpp"

namespace quorvane {

bool processor_runs(sampler_path path) {
  // The plain loop's target is 0, which the mask test below would always reject.
  if (path == sampler_path::plain_loop) {
    return true;
  }
  return kernel_compiled_for(path.target) && (targets_of_this_processor() & path.target) != 0;
}

std::vector<sampler_path> kernel_paths() {
  std::vector<sampler_path> paths;
  for (const std::int64_t target : kernel_targets_this_processor_runs()) {
    paths.push_back(sampler_path{target});
  }
  return paths;
}

sampler_path fastest_path(bool generator_verified) {
  if (!generator_verified) {
    return sampler_path::plain_loop;
  }
  return first_sound_path(kernel_paths(), {count_stream_hits, count_runs_hits});
}

sampler_path choose_sampler_path(rand_r_function platform) {
  return fastest_path(generator_matches(platform));
}

std::int32_t lanes_of_fastest_kernel() {
  const std::vector<sampler_path> kernels = kernel_paths();
  if (kernels.empty()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return shortest_stream_in_lanes(kernels.front().target);
}

sampler_path path_for_run(std::int32_t npoints, std::int32_t team, rand_r_function platform) {
  // The checks cost more than a run of a few points; the plain loop counts
  // such a run exactly as a kernel would.
  const std::int32_t lanes = lanes_of_fastest_kernel();
  // Thread 0 has the longest stream: 10 points on a team of 4 give it 3, and 4 threads draw. With
  // 8 lanes, both numbers fall short and the plain loop is taken.
  const std::int32_t longest_stream = npoints <= 0 ? 0 : thread_quota(npoints, team, 0);
  const std::int32_t drawing_streams = drawing_threads(npoints, team);
  if (longest_stream < lanes && drawing_streams < lanes) {
    return sampler_path::plain_loop;
  }
  return choose_sampler_path(platform);
}

}  // namespace quorvane
