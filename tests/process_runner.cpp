/*
 * Starts a program in a child process, waits for it and returns its output, exit status and
 * signal. What the child needs is prepared before fork: argument and environment arrays, capture
 * files, a descriptor for standard output and the processor set. The child then only rewires
 * descriptors, applies its limits and calls execve. The parent reads the capture files after
 * waitpid, when the child has finished writing to them.
 */
#include "process_runner.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvane::testing_support {

namespace {

// A file that holds one stream of the child; files, unlike pipes, cannot
// fill up and stall a child that writes a long sanitizer report.
struct capture_file {
  std::string path;
  int descriptor;

  // The order of the two members matters: mkstemp replaces the X's inside path itself, so path
  // must be built first and afterwards names the real file. If this throws, the destructor does
  // not run, and there is no descriptor to close.
  capture_file() : path("/tmp/quorvane-capture-XXXXXX"), descriptor(mkstemp(path.data())) {
    if (descriptor < 0) {
      throw std::runtime_error("cannot create a capture file");
    }
  }
  ~capture_file() {
    close(descriptor);
    unlink(path.c_str());
  }
  capture_file(const capture_file&) = delete;
  capture_file& operator=(const capture_file&) = delete;

  // Opens the file anew by its path, so reading starts at the first byte wherever the child's
  // writes left the shared offset of descriptor.
  [[nodiscard]] std::string contents() const {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

// An entry without '=' comes back whole, because find then gives npos.
std::string variable_name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Drops each inherited entry whose name is overridden before appending the overrides, so no stale
// value stays in front of the new one: with A=1 inherited and A=2 given, the child sees A=2 alone.
std::vector<std::string> child_environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool overridden = false;
    for (const std::string& override_entry : overrides) {
      overridden = overridden || variable_name(*entry) == variable_name(override_entry);
    }
    if (!overridden) {
      entries.emplace_back(*entry);
    }
  }
  entries.insert(entries.end(), overrides.begin(), overrides.end());
  return entries;
}

// The pointers lead into the strings themselves, so the vector passed in must outlive the result
// and stay unchanged until execve. The closing null pointer is how execve finds the end of the
// array.
std::vector<char*> as_argv(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& text : strings) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// A descriptor this process opened for one child, closed when done.
struct owned_descriptor {
  int number = -1;

  owned_descriptor() = default;
  ~owned_descriptor() { reset(); }
  owned_descriptor(const owned_descriptor&) = delete;
  owned_descriptor& operator=(const owned_descriptor&) = delete;

  // Throws on a failed open before touching the descriptor already held, so the old one is still
  // closed by the destructor.
  void adopt(int opened) {
    if (opened < 0) {
      throw std::runtime_error("cannot open a descriptor for the child");
    }
    reset();
    number = opened;
  }

  void reset() {
    if (number >= 0) {
      close(number);
      number = -1;
    }
  }
};

// What the child becomes between fork and exec.
struct child_setup {
  int output_descriptor;  // -1: the child has no standard output
  int error_descriptor;
  std::size_t stack_limit_bytes;
  bool ignore_broken_pipe;
  const cpu_set_t* processors;  // nullptr: the child keeps this process's
};

// The first `count` of the processors this process may run on.
cpu_set_t first_processors(int count) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    throw std::runtime_error("cannot read the processors this process runs on");
  }
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  // Counts processors that are allowed, not processor numbers: with 2, 3 and 6 allowed and a count
  // of 2, the result is 2 and 3. A count above the number allowed gives all of them, and 0 gives
  // an empty set.
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &chosen);
      ++taken;
    }
  }
  return chosen;
}

// Runs in the forked child, so it makes async-signal-safe calls only.
[[noreturn]] void exec_child(const char* program, const child_setup& setup, char* const* argv,
                             char* const* envp) {
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // dup2 leaves close-on-exec off on the new descriptor, so standard input survives execve while
  // the original behind it is closed. From here on, ready turns false at the first failure and
  // skips the steps chained to it.
  bool ready = input >= 0 && dup2(input, STDIN_FILENO) >= 0;
  ready = ready && dup2(setup.error_descriptor, STDERR_FILENO) >= 0;
  if (setup.output_descriptor >= 0) {
    ready = ready && dup2(setup.output_descriptor, STDOUT_FILENO) >= 0;
  } else {
    close(STDOUT_FILENO);
  }
  if (setup.stack_limit_bytes != 0) {
    rlimit limit{};
    // Reads the present limits first so that setrlimit changes the soft one and passes the hard
    // one back as it was.
    ready = ready && getrlimit(RLIMIT_STACK, &limit) == 0;
    limit.rlim_cur = setup.stack_limit_bytes;
    ready = ready && setrlimit(RLIMIT_STACK, &limit) == 0;
  }
  if (setup.processors != nullptr) {
    ready = ready && sched_setaffinity(0, sizeof(cpu_set_t), setup.processors) == 0;
  }
  struct sigaction broken_pipe = {};
  // An ignored signal stays ignored across execve, so the default has to be set explicitly too, or
  // the child would inherit whatever this process chose.
  broken_pipe.sa_handler = setup.ignore_broken_pipe ? SIG_IGN : SIG_DFL;
  sigemptyset(&broken_pipe.sa_mask);
  ready = ready && sigaction(SIGPIPE, &broken_pipe, nullptr) == 0;
  if (ready) {
    execve(program, argv, envp);
  }
  // Reached when a setup step or execve failed. _exit skips the exit handlers and stdio buffers
  // copied from the parent, which exit would run and flush a second time.
  _exit(127);
}

// A cross-built program cannot run here by itself: it starts through the
// emulator the build names, as CTest starts the tests.
std::vector<std::string> launch_command(const std::string& program) {
#ifdef QUORVANE_LAUNCHER
  std::vector<std::string> command{QUORVANE_LAUNCHER};
#else
  std::vector<std::string> command;
#endif
  command.push_back(program);
  return command;
}

}  // namespace

process_result run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment_overrides) {
  return run_program(program, arguments, environment_overrides, run_options{});
}

process_result run_program(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment_overrides,
                           const run_options& options) {
  std::vector<std::string> argv_strings = launch_command(program);
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_strings = child_environment(environment_overrides);
  // Built before fork because the child must not allocate memory.
  std::vector<char*> argv = as_argv(argv_strings);
  std::vector<char*> envp = as_argv(env_strings);

  const capture_file out;
  const capture_file err;
  owned_descriptor output;
  switch (options.output) {
    case output_target::captured:
      break;
    case output_target::full_device:
      output.adopt(open("/dev/full", O_WRONLY | O_CLOEXEC));
      break;
    case output_target::closed:
      break;
    case output_target::pipe_without_reader: {
      std::array<int, 2> ends{-1, -1};
      if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot create a pipe");
      }
      // With the read end gone before fork, no process holds a reader, so a write by the child
      // raises SIGPIPE, or fails with EPIPE if that signal is ignored.
      close(ends[0]);
      output.adopt(ends[1]);
      break;
    }
  }
  const cpu_set_t processors = first_processors(options.processors);
  // For a closed output, output.number is still -1, which tells exec_child to close descriptor 1.
  const child_setup setup{
      options.output == output_target::captured ? out.descriptor : output.number, err.descriptor,
      options.stack_limit_bytes, options.ignore_broken_pipe,
      options.processors > 0 ? &processors : nullptr};
  const pid_t child = fork();
  if (child < 0) {
    throw std::runtime_error("cannot start " + program);
  }
  if (child == 0) {
    exec_child(argv_strings.front().c_str(), setup, argv.data(), envp.data());
  }
  output.reset();
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  // Just one of the two results is meaningful: a child killed by signal 13 gives exit status -1
  // and signal 13, one that returns 3 gives 3 and 0.
  const int exit_status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  const int signal_number = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
  return {out.contents(), err.contents(), exit_status, signal_number};
}

}  // namespace quorvane::testing_support
