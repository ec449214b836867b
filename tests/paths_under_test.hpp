#pragma once

#include <string>
#include <vector>

#include "sampler_path.hpp"

namespace quorvane {

// Every sampling path this processor can run, not only the one it would pick.
inline std::vector<sampler_path> runnable_paths() {
  std::vector<sampler_path> paths;
  for (const sampler_path path : {sampler_path::literal, sampler_path::sse2, sampler_path::avx2}) {
    if (processor_runs(path)) {
      paths.push_back(path);
    }
  }
  return paths;
}

inline std::string path_label(const testing::TestParamInfo<sampler_path>& info) {
  return std::string(path_name(info.param));
}

}  // namespace quorvane
