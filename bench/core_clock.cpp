// Prints the clock of the core this runs on while it computes, in GHz
// (core_clock.hpp): the figure that turns the kernel benchmark's points per
// second into cycles per point.

#include <cstdio>

#include "core_clock.hpp"

int main() {
  std::printf("%.3f\n", quorvane::bench::core_clock_ghz());
  return 0;
}
