#include "sampler_path.hpp"

#include <ostream>

#include "lane_kernels.hpp"
#include "literal_sampler.hpp"

namespace quorvane {

std::string_view path_name(sampler_path path) {
  switch (path) {
    case sampler_path::literal:
      return "literal";
    case sampler_path::sse2:
      return "sse2";
    case sampler_path::avx2:
      return "avx2";
  }
  return "unknown";
}

std::ostream& operator<<(std::ostream& out, sampler_path path) { return out << path_name(path); }

bool processor_runs(sampler_path path) {
#if defined(__x86_64__)
  if (path == sampler_path::avx2) {
    return static_cast<bool>(__builtin_cpu_supports("avx2"));
  }
  return true;
#else
  // The lane kernels exist only for x86-64.
  return path == sampler_path::literal;
#endif
}

sampler_path fastest_path(bool generator_verified) {
  if (!generator_verified || !processor_runs(sampler_path::sse2)) {
    return sampler_path::literal;
  }
  return processor_runs(sampler_path::avx2) ? sampler_path::avx2 : sampler_path::sse2;
}

sampler_path choose_sampler_path(rand_r_function platform) {
  return fastest_path(generator_matches(platform));
}

std::int32_t count_stream_hits(sampler_path path, std::uint32_t state, std::int32_t points,
                               near_circle_band band) {
#if defined(__x86_64__)
  switch (path) {
    case sampler_path::sse2:
      return count_hits_sse2(state, points, band);
    case sampler_path::avx2:
      return count_hits_avx2(state, points, band);
    case sampler_path::literal:
      break;
  }
#else
  static_cast<void>(path);
  static_cast<void>(band);
#endif
  return count_hits_literal(state, points);
}

}  // namespace quorvane
