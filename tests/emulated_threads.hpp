#pragma once

// Under an emulator (the tests see QUORVANE_TESTS_UNDER_EMULATION) a run
// costs tens of times its native time, and some emulators hang at a guest's
// second thread.  There the tests of several runtime threads run on the path
// the emulated processor picks alone (paths_under_test.hpp), and only where
// whoever started them saw a second guest thread run and says so in
// QUORVANE_TESTS_GUEST_THREADS_RUN: scripts/test-emulated, after its probe,
// once an architecture.

#include <cstdlib>

namespace quorvane::testing_support {

inline bool under_emulation() { return std::getenv("QUORVANE_TESTS_UNDER_EMULATION") != nullptr; }

// The reason a test of several runtime threads cannot run here, or nullptr.
inline const char* why_no_second_guest_thread() {
  if (under_emulation() && std::getenv("QUORVANE_TESTS_GUEST_THREADS_RUN") == nullptr) {
    return "under an emulator not known to run a second guest thread "
           "(QUORVANE_TESTS_GUEST_THREADS_RUN unset)";
  }
  return nullptr;
}

}  // namespace quorvane::testing_support
