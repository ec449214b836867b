// Writes the known-answer table from the plain model in reference_model.hpp,
// which shares no code with the library:
//
//   build/release/tests/quorvane_make_known_answers < rows > tests/known_answers.tsv
//
// `rows` holds one "npoints team" pair a line.  The rows of 2^31 - 1 samples
// take about half a minute each on one core.

#include <cstdint>
#include <cstdio>
#include <iostream>

#include "reference_model.hpp"

int main() {
  std::puts(
      "# Known answers: hits for a sample count and a team size, under the rules of\n"
      "# a run (thread t seeded t * 123456789 mod 2^32, the first npoints % team\n"
      "# threads drawing one extra sample, x then y from the C library's rand_r,\n"
      "# each divided by 2147483647.0, hit when x*x + y*y <= 1.0).  Computed once with\n"
      "# the GNU C library's rand_r on x86-64 by a plain single-threaded loop, apart\n"
      "# from this code base.  Every sampling path must reproduce every row.\n"
      "# npoints\tteam\thits");
  std::int32_t npoints = 0;
  std::int32_t team = 0;
  while (std::cin >> npoints >> team) {
    std::printf("%d\t%d\t%d\n", npoints, team, reference::run_hits(npoints, team));
  }
  return 0;
}
