#pragma once

// Runs the built program as a user would and captures what it says.

#include <cstddef>
#include <string>
#include <vector>

namespace quorvane::testing_support {

struct process_result {
  std::string standard_output;
  std::string standard_error;
  int exit_status;             // -1 when the process did not exit normally
  int terminating_signal = 0;  // the signal that ended it, or 0
};

// Where the child's standard output goes.
enum class output_target {
  captured,            // a file read back into standard_output
  full_device,         // /dev/full: every write fails with ENOSPC
  closed,              // no descriptor 1 at all
  pipe_without_reader  // a pipe whose read end is closed before the child starts
};

struct run_options {
  output_target output = output_target::captured;
  std::size_t stack_limit_bytes = 0;  // the child's soft RLIMIT_STACK; 0 keeps ours
  bool ignore_broken_pipe = false;    // start the child with SIGPIPE ignored
  int processors = 0;  // run the child on the first this many of our processors, as taskset
                       // would; 0 keeps ours
};

// Runs `program` with `arguments` in this process's environment, with the
// NAME=VALUE entries of `environment_overrides` set on top; in a cross build,
// through the emulator that runs the tests.
process_result run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment_overrides);

// As above, with the child's standard output, stack limit and SIGPIPE
// disposition set by `options`.  SIGPIPE is otherwise at its default in the
// child, whatever this process does with it.  A program that cannot be
// started exits with status 127.
process_result run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment_overrides,
                           const run_options& options);

}  // namespace quorvane::testing_support
