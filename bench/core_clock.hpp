#pragma once

// The clock of the core this runs on while it computes, in GHz: the figure
// that turns cycles into seconds for the benchmark's probes.  The virtual
// machines the project is measured on report only a nominal clock, their
// cores run above it, and they expose no cycle counter to the guest.  A
// chain of dependent integer adds retires one add a cycle on the x86-64 and
// Arm cores the kernels target (an add's latency is one cycle), so adds per
// second are cycles per second.

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace quorvane::bench {

// 100 dependent adds a step, which the compiler can neither fold nor reorder;
// the loop's own counter runs beside the chain, on another unit.
inline std::uint64_t run_chain_of_adds(std::uint64_t steps) {
  std::uint64_t value = 0;
  for (std::uint64_t step = 0; step < steps; ++step) {
#if defined(__x86_64__)
    asm volatile(".rept 100\n\taddq $1, %0\n\t.endr" : "+r"(value));
#elif defined(__aarch64__)
    asm volatile(".rept 100\n\tadd %0, %0, #1\n\t.endr" : "+r"(value));
#else
    // Elsewhere the compiler's own adds, kept apart by empty barriers: an
    // estimate that loop overhead may lower.
    for (int add = 0; add < 100; ++add) {
      ++value;
      asm volatile("" : "+r"(value));
    }
#endif
  }
  return value;
}

// Adds per second over one chain of `steps` steps.
inline double adds_per_second(std::uint64_t steps) {
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t adds = run_chain_of_adds(steps);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return static_cast<double>(adds) / seconds.count();
}

// The fastest of several runs, the one least interrupted: about 0.1 s a run
// at 3 GHz, and the first runs also bring the core up to speed.
inline double core_clock_ghz() {
  constexpr std::uint64_t steps = 3000000;
  constexpr int runs = 7;
  double best = 0.0;
  for (int run = 0; run < runs; ++run) {
    best = std::max(best, adds_per_second(steps));
  }
  return best / 1e9;
}

}  // namespace quorvane::bench
