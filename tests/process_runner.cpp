#include "process_runner.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

  [[nodiscard]] std::string contents() const {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

std::string variable_name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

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

std::vector<char*> as_argv(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& text : strings) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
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
  std::vector<std::string> argv_strings = launch_command(program);
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_strings = child_environment(environment_overrides);
  std::vector<char*> argv = as_argv(argv_strings);
  std::vector<char*> envp = as_argv(env_strings);

  const capture_file out;
  const capture_file err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.descriptor, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.descriptor, STDERR_FILENO);
  pid_t child = 0;
  const int spawn_error = posix_spawn(&child, argv_strings.front().c_str(), &actions, nullptr,
                                      argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) {
    throw std::runtime_error("cannot start " + program);
  }
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  const int exit_status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return {out.contents(), err.contents(), exit_status};
}

}  // namespace quorvane::testing_support
