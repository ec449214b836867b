#pragma once

#include <string>
#include <vector>

#include "path_choice.hpp"
#include "sampler_path.hpp"

namespace quorvane {

// Every sampling path this processor can run, not only the one it would pick:
// the plain loop and the kernel of every Highway target it supports.
inline std::vector<sampler_path> runnable_paths() {
  std::vector<sampler_path> paths{sampler_path::plain_loop};
  for (const sampler_path path : kernel_paths()) {
    paths.push_back(path);
  }
  return paths;
}

inline std::string path_label(const testing::TestParamInfo<sampler_path>& info) {
  return std::string(path_name(info.param));
}

}  // namespace quorvane
