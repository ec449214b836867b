#pragma once

// Runs the built program as a user would and captures what it says.

#include <string>
#include <vector>

namespace quorvane::testing_support {

struct process_result {
  std::string standard_output;
  std::string standard_error;
  int exit_status;  // -1 when the process did not exit normally
};

// Runs `program` with `arguments` in this process's environment, with the
// NAME=VALUE entries of `environment_overrides` set on top; in a cross build,
// through the emulator that runs the tests.
process_result run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment_overrides);

}  // namespace quorvane::testing_support
