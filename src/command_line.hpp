#pragma once

// The program's dialogue with the user: the arguments, the usage text and the
// three-line report.

#include <cstdint>
#include <optional>

#include "sample_tally.hpp"

namespace quorvane {

inline constexpr int exit_report = 0;
inline constexpr int exit_output_failed = 1;  // the report could not be written
inline constexpr int exit_usage = -1;         // the process sees 255

// Reads a count as atoi does: leading white space, an optional sign, then
// digits up to the first other character; no digits reads as 0.  Unlike
// atoi, a value outside the signed 32-bit range is refused (nullopt) rather
// than given an undefined result.
std::optional<std::int32_t> read_count(const char* text);

struct run_request {
  std::int32_t npoints;
  std::int32_t team_size;
  bool team_size_given;  // a threads argument was present
};

// What the command line asks for, or nullopt when the usage text is due: no
// sample count, a count outside the 32-bit range, or a team of 0 or fewer.
std::optional<run_request> parse_command_line(int argc, const char* const* argv);

// Runs the whole program: returns exit_report, exit_output_failed or
// exit_usage.
int run_quorvane(int argc, const char* const* argv);

}  // namespace quorvane
