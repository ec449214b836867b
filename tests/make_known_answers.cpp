// Computes the known-answer table by a route of its own, so that the table is
// a second opinion and not a copy of what the tests already compare against:
// the C library's rand_r in a plain loop, one thread's stream after another,
// sharing no code with the program or with tests/reference_model.hpp.  It
// steps the seeds by addition and counts each thread's samples as a
// round-robin deal of the samples would give them, where the others multiply
// and divide.
//
//   quorvane_make_known_answers TABLE > NEW_TABLE
//       recomputes the hits of every "npoints team" row of TABLE;
//   quorvane_make_known_answers --check TABLE MAX_POINTS
//       recomputes the rows of at most MAX_POINTS samples and compares.
//
// The rows of 2^31 - 1 samples take about half a minute each.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "known_answer_table.hpp"

namespace {

using quorvane::known_answer;
using quorvane::read_known_answers;

constexpr std::string_view table_header =
    "# Known answers: hits for a sample count and a team size, under the rules of\n"
    "# a run (thread t seeded t * 123456789 mod 2^32, the first npoints % team\n"
    "# threads drawing one extra sample, x then y from the C library's rand_r,\n"
    "# each divided by 2147483647.0, hit when x*x + y*y <= 1.0).\n"
    "# Written by tests/make_known_answers.cpp, a plain single-threaded loop over\n"
    "# the C library's rand_r that shares no code with the program or with the\n"
    "# tests' model of a run; regenerate with\n"
    "#   build/release/tests/quorvane_make_known_answers tests/known_answers.tsv\n"
    "# (it reads the first two columns).  Every sampling path must reproduce\n"
    "# every row.  The tests run the rows past 20 M samples or 1000 threads in\n"
    "# the release build only, and on every path but the plain loop.\n"
    "# npoints\tteam\thits\n";

// Thread t receives samples t, t + team, t + 2 team, ... of the npoints.
std::int64_t dealt_samples(std::int64_t npoints, std::int64_t team, std::int64_t thread) {
  if (thread >= npoints) {
    return 0;
  }
  return (npoints - thread + team - 1) / team;
}

std::int64_t stream_hits(unsigned int state, std::int64_t samples) {
  std::int64_t hits = 0;
  for (std::int64_t sample = 0; sample < samples; ++sample) {
    const double x = static_cast<double>(rand_r(&state)) / 2147483647.0;
    const double y = static_cast<double>(rand_r(&state)) / 2147483647.0;
    hits += (x * x + y * y <= 1.0) ? 1 : 0;
  }
  return hits;
}

std::int64_t run_hits(std::int64_t npoints, std::int64_t team) {
  std::int64_t hits = 0;
  std::uint32_t seed = 0;
  for (std::int64_t thread = 0; thread < team; ++thread) {
    hits += stream_hits(seed, dealt_samples(npoints, team, thread));
    seed += 123456789U;
  }
  return hits;
}

int write_table(const std::vector<known_answer>& rows) {
  std::cout << table_header;
  for (const known_answer& row : rows) {
    std::cout << row.npoints << '\t' << row.team << '\t' << run_hits(row.npoints, row.team) << '\n';
  }
  return std::cout.flush() ? EXIT_SUCCESS : EXIT_FAILURE;
}

int check_table(const std::vector<known_answer>& rows, std::int64_t max_points) {
  int checked = 0;
  int wrong = 0;
  for (const known_answer& row : rows) {
    if (row.npoints > max_points) {
      continue;
    }
    const std::int64_t hits = run_hits(row.npoints, row.team);
    ++checked;
    if (hits != row.hits) {
      ++wrong;
      std::cout << row.npoints << " samples on " << row.team << " threads: the table says "
                << row.hits << ", the loop counts " << hits << '\n';
    }
  }
  std::cout << checked << " rows checked, " << wrong << " wrong\n";
  return checked > 0 && wrong == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1) {
    return write_table(read_known_answers(argv[1]));
  }
  if (args.size() == 3 && args[0] == "--check") {
    return check_table(read_known_answers(argv[2]), std::stoll(argv[3]));
  }
  std::cout << "usage: quorvane_make_known_answers TABLE > NEW_TABLE\n"
               "       quorvane_make_known_answers --check TABLE MAX_POINTS\n";
  return EXIT_FAILURE;
}
