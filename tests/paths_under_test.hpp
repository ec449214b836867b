#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "emulated_threads.hpp"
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

// Whether a test of several runtime threads runs on `path` here: on every
// path natively, under an emulator on the one this processor picks alone
// (emulated_threads.hpp).
inline bool several_threads_run_on(sampler_path path) {
  return !testing_support::under_emulation() || path == choose_sampler_path(rand_r);
}

inline std::string path_label(const testing::TestParamInfo<sampler_path>& info) {
  return std::string(path_name(info.param));
}

}  // namespace quorvane
