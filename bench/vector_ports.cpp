// Which of the core's vector pipes each instruction of the AVX2 round loop
// issues on, timed rather than taken from a model: bench/kernel_table.sh turns
// it into the loop's bound.  For each instruction, the cycles one takes when
// it runs alone (independent instructions, so only the pipes bound them), when
// each one runs beside a vpmulld, and when each runs beside four vpand (which
// any vector pipe takes).  Cycles are at the core's clock, measured here as
// bench/core_clock.cpp measures it (core_clock.hpp).  Prints nothing but on
// x86-64 with AVX2.
//
//   instruction <TAB> alone <TAB> with vpmulld <TAB> with 4 vpand
//
// Built by bench/kernel_table.sh with QUORVANE_LOOP_INSTRUCTIONS naming a
// file that defines the AVX2 round loop's vector instructions twice, it
// times those instead: QUORVANE_LOOP_CHAINED as the loop has them (a memory
// operand read from ymm15, which the loop leaves free) and
// QUORVANE_LOOP_UNCHAINED each rewritten to read ymm12 and ymm13 and write
// the next of ymm0..ymm11, none waiting for another: whether the pipes
// allow the bound, and what the chains between the instructions cost.
//
//   chained loop <TAB> cycles a pass
//   unchained loop <TAB> cycles a pass

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "core_clock.hpp"

#if defined(__x86_64__)

namespace {

// One instruction writing each of twelve registers in turn from two others
// it never writes: no instruction waits for another.
// clang-format off
#define QUORVANE_ON_12(op) op(0) op(1) op(2) op(3) op(4) op(5) op(6) op(7) op(8) op(9) op(10) op(11)
#define QUORVANE_TO(d) "%%ymm" #d "\n\t"
#define QUORVANE_VPADDD(d) "vpaddd %%ymm12, %%ymm13, " QUORVANE_TO(d)
#define QUORVANE_VPSUBW(d) "vpsubw %%ymm12, %%ymm13, " QUORVANE_TO(d)
#define QUORVANE_VPADDW(d) "vpaddw %%ymm12, %%ymm13, " QUORVANE_TO(d)
#define QUORVANE_VPAND(d) "vpand %%ymm12, %%ymm13, " QUORVANE_TO(d)
#define QUORVANE_VPBLENDW(d) "vpblendw $0x55, %%ymm12, %%ymm13, " QUORVANE_TO(d)
#define QUORVANE_VPCMPGTB(d) "vpcmpgtb %%ymm12, %%ymm13, " QUORVANE_TO(d)
#define QUORVANE_VPMULLD(d) "vpmulld %%ymm12, %%ymm13, " QUORVANE_TO(d)
#define QUORVANE_VPMULHW(d) "vpmulhw %%ymm12, %%ymm13, " QUORVANE_TO(d)
#define QUORVANE_VPSRLDQ(d) "vpsrldq $2, %%ymm12, " QUORVANE_TO(d)
#define QUORVANE_VPACKSSWB(d) "vpacksswb %%ymm12, %%ymm13, " QUORVANE_TO(d)
#define QUORVANE_VPMOVMSKB(d) "vpmovmskb %%ymm12, %%eax\n\t"

#define QUORVANE_BESIDE_VPMULLD(op) QUORVANE_ON_12(op) QUORVANE_ON_12(QUORVANE_VPMULLD)
#define QUORVANE_BESIDE_4_VPAND(op) QUORVANE_ON_12(op) QUORVANE_ON_12(QUORVANE_VPAND) \
  QUORVANE_ON_12(QUORVANE_VPAND) QUORVANE_ON_12(QUORVANE_VPAND) QUORVANE_ON_12(QUORVANE_VPAND)
// clang-format on

// Cycles a step of `steps` runs of `body`, each run twelve of the
// instruction timed, at `ghz`.
template <class Body>
double cycles_each(Body body, double ghz) {
  constexpr std::int64_t steps = 400000;
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t step = 0; step < steps; ++step) {
      body();
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    best = std::min(best, seconds.count());
  }
  return best * ghz * 1e9 / static_cast<double>(steps) / 12.0;
}

// clang-format off
#define QUORVANE_CLOBBERS "rax", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", \
  "xmm8", "xmm9", "xmm10", "xmm11"

// The three timings of one instruction, printed as a line.
#define QUORVANE_TIMED(name, op) \
  print_timings(name, \
    cycles_each([] { asm volatile(QUORVANE_ON_12(op) QUORVANE_ON_12(op) ::: QUORVANE_CLOBBERS); }, ghz) / 2, \
    cycles_each([] { asm volatile(QUORVANE_BESIDE_VPMULLD(op) ::: QUORVANE_CLOBBERS); }, ghz), \
    cycles_each([] { asm volatile(QUORVANE_BESIDE_4_VPAND(op) ::: QUORVANE_CLOBBERS); }, ghz));
// clang-format on

void print_timings(const char* name, double alone, double with_multiply, double with_four) {
  std::printf("%s\t%.3f\t%.3f\t%.3f\n", name, alone, with_multiply, with_four);
}

void time_every_instruction(double ghz) {
  QUORVANE_TIMED("vpaddd", QUORVANE_VPADDD)
  QUORVANE_TIMED("vpsubw", QUORVANE_VPSUBW)
  QUORVANE_TIMED("vpaddw", QUORVANE_VPADDW)
  QUORVANE_TIMED("vpand", QUORVANE_VPAND)
  QUORVANE_TIMED("vpblendw", QUORVANE_VPBLENDW)
  QUORVANE_TIMED("vpcmpgtb", QUORVANE_VPCMPGTB)
  QUORVANE_TIMED("vpmulld", QUORVANE_VPMULLD)
  QUORVANE_TIMED("vpmulhw", QUORVANE_VPMULHW)
  QUORVANE_TIMED("vpsrldq", QUORVANE_VPSRLDQ)
  QUORVANE_TIMED("vpacksswb", QUORVANE_VPACKSSWB)
  QUORVANE_TIMED("vpmovmskb", QUORVANE_VPMOVMSKB)
}

#ifdef QUORVANE_LOOP_INSTRUCTIONS
#include QUORVANE_LOOP_INSTRUCTIONS

// cycles_each() counts twelve instructions a run; here a run is a pass.
void time_loop_alone(double ghz) {
  const double chained =
      12.0 * cycles_each(
                 [] {
                   asm volatile(QUORVANE_LOOP_CHAINED ::
                                    : QUORVANE_CLOBBERS, "xmm12", "xmm13", "xmm14", "xmm15");
                 },
                 ghz);
  const double unchained = 12.0 * cycles_each(
                                      [] {
                                        asm volatile(QUORVANE_LOOP_UNCHAINED ::: QUORVANE_CLOBBERS);
                                      },
                                      ghz);
  std::printf("chained loop\t%.3f\nunchained loop\t%.3f\n", chained, unchained);
}
#endif

}  // namespace

int main() {
  if (!__builtin_cpu_supports("avx2")) {
    return 0;
  }
#ifdef QUORVANE_LOOP_INSTRUCTIONS
  time_loop_alone(quorvane::bench::core_clock_ghz());
#else
  time_every_instruction(quorvane::bench::core_clock_ghz());
#endif
  return 0;
}

#else

int main() { return 0; }

#endif
