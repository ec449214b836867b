#include "sampler_path.hpp"

#include <hwy/targets.h>

#include <ostream>

#include "kernels/kernel_self_check.hpp"
#include "kernels/lane_kernels.hpp"
#include "reference_loop.hpp"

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
  return first_sound_path(kernel_paths(), count_stream_hits);
}

sampler_path choose_sampler_path(rand_r_function platform) {
  return fastest_path(generator_matches(platform));
}

std::int32_t count_stream_hits(sampler_path path, std::uint32_t state, std::int32_t points,
                               near_circle_band band) {
  if (path == sampler_path::literal) {
    return count_hits_literal(state, points);
  }
  const lane_kernel kernel = kernel_for_target(path.target);
  // A path this build does not hold is still counted, exactly, by the literal loop.
  return kernel != nullptr ? kernel(state, points, band) : count_hits_literal(state, points);
}

}  // namespace quorvane
