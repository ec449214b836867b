// Which of the core's vector pipes each instruction of the kernels' round
// loops issues on, timed rather than taken from a model: bench/kernel_table.sh
// turns it into each loop's bound.  For each instruction of each vector width
// this processor runs (the SSE forms, AVX2's and AVX-512's), the cycles one
// takes when it runs alone (independent instructions, so only the pipes bound
// them), when each one runs beside a 32-bit multiply of its width, and when
// each runs beside four ands of its width (which any vector pipe takes).
// Cycles are at the core's clock, measured here as bench/core_clock.cpp
// measures it (core_clock.hpp).  Prints nothing but on x86-64.
//
//   width <TAB> instruction <TAB> alone <TAB> with the multiply <TAB> with 4 ands
//
// Built by bench/kernel_table.sh with QUORVANE_LOOP_INSTRUCTIONS naming a
// file that defines a round loop's vector instructions twice, it times those
// instead: QUORVANE_LOOP_CHAINED as the loop has them (a memory operand read
// from a register the loop leaves free) and QUORVANE_LOOP_UNCHAINED each
// rewritten to read two fixed registers and write the next of twelve, none
// waiting for another: whether the pipes allow the bound, and what the
// chains between the instructions cost.  The file names the registers the
// loop writes (QUORVANE_LOOP_CLOBBERS).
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
// it never writes: no instruction waits for another.  Mask registers are
// fewer: their twelve writes take k2..k7 twice over, which renaming keeps
// apart.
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

#define QUORVANE_Z_TO(d) "%%zmm" #d "\n\t"
#define QUORVANE_K_0 "%%k2"
#define QUORVANE_K_1 "%%k3"
#define QUORVANE_K_2 "%%k4"
#define QUORVANE_K_3 "%%k5"
#define QUORVANE_K_4 "%%k6"
#define QUORVANE_K_5 "%%k7"
#define QUORVANE_K_6 "%%k2"
#define QUORVANE_K_7 "%%k3"
#define QUORVANE_K_8 "%%k4"
#define QUORVANE_K_9 "%%k5"
#define QUORVANE_K_10 "%%k6"
#define QUORVANE_K_11 "%%k7"
#define QUORVANE_K_TO(d) QUORVANE_K_##d "\n\t"
#define QUORVANE_Z_VPADDD(d) "vpaddd %%zmm12, %%zmm13, " QUORVANE_Z_TO(d)
#define QUORVANE_Z_VPADDW(d) "vpaddw %%zmm12, %%zmm13, " QUORVANE_Z_TO(d)
#define QUORVANE_Z_VPSUBW(d) "vpsubw %%zmm12, %%zmm13, " QUORVANE_Z_TO(d)
#define QUORVANE_Z_VPACKSSWB(d) "vpacksswb %%zmm12, %%zmm13, " QUORVANE_Z_TO(d)
#define QUORVANE_Z_VPMOVB2M(d) "vpmovb2m %%zmm12, " QUORVANE_K_TO(d)
#define QUORVANE_Z_VPCMPNLEB(d) "vpcmpnleb %%zmm12, %%zmm13, " QUORVANE_K_TO(d)
#define QUORVANE_Z_VPTERNLOGQ(d) "vpternlogq $0x0f, %%zmm12, %%zmm13, " QUORVANE_Z_TO(d)
#define QUORVANE_Z_VPERMT2W(d) "vpermt2w %%zmm12, %%zmm13, " QUORVANE_Z_TO(d)
#define QUORVANE_Z_VMOVDQA64(d) "vmovdqa64 %%zmm12, " QUORVANE_Z_TO(d)
#define QUORVANE_Z_VPANDD(d) "vpandd %%zmm12, %%zmm13, " QUORVANE_Z_TO(d)
#define QUORVANE_Z_VPBLENDMW(d) "vpblendmw %%zmm12, %%zmm13, %%zmm" #d "%{%%k1%}\n\t"
#define QUORVANE_Z_VMOVDQU16(d) "vmovdqu16 %%zmm12, %%zmm" #d "%{%%k1%}\n\t"
#define QUORVANE_Z_VPCMPNLEW(d) "vpcmpnlew %%zmm12, %%zmm13, " QUORVANE_K_TO(d)
#define QUORVANE_Z_VPMULLD(d) "vpmulld %%zmm12, %%zmm13, " QUORVANE_Z_TO(d)
#define QUORVANE_Z_VPMULHW(d) "vpmulhw %%zmm12, %%zmm13, " QUORVANE_Z_TO(d)
#define QUORVANE_Z_VPSRLDQ(d) "vpsrldq $2, %%zmm12, " QUORVANE_Z_TO(d)
#define QUORVANE_Z_KANDND(d) "kandnd %%k1, %%k0, " QUORVANE_K_TO(d)
#define QUORVANE_Z_KORD(d) "kord %%k1, %%k0, " QUORVANE_K_TO(d)
#define QUORVANE_Z_KMOVD(d) "kmovd %%k1, %%eax\n\t"
#define QUORVANE_Z_KMOVQ(d) "kmovq %%k1, %%rax\n\t"
#define QUORVANE_Z_KORTESTD(d) "kortestd %%k1, %%k0\n\t"
#define QUORVANE_Z_POPCNT(d) "popcnt %%rdx, %%rax\n\t"

// SSE's two-operand forms also read the register they write, which each of
// the twelve writes again only twelve instructions on.
#define QUORVANE_X_TO(d) "%%xmm" #d "\n\t"
#define QUORVANE_X_PADDD(d) "paddd %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_PSUBW(d) "psubw %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_PADDW(d) "paddw %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_PAND(d) "pand %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_PANDN(d) "pandn %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_POR(d) "por %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_PBLENDW(d) "pblendw $0x55, %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_PCMPGTB(d) "pcmpgtb %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_PMULLD(d) "pmulld %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_PMULHW(d) "pmulhw %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_PMULUDQ(d) "pmuludq %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_PSRLDQ(d) "psrldq $2, " QUORVANE_X_TO(d)
#define QUORVANE_X_PACKSSWB(d) "packsswb %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_PSHUFD(d) "pshufd $0xf5, %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_PUNPCKLDQ(d) "punpckldq %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_MOVDQA(d) "movdqa %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_MOVAPS(d) "movaps %%xmm12, " QUORVANE_X_TO(d)
#define QUORVANE_X_PMOVMSKB(d) "pmovmskb %%xmm12, %%eax\n\t"

#define QUORVANE_BESIDE_VPMULLD(op) QUORVANE_ON_12(op) QUORVANE_ON_12(QUORVANE_VPMULLD)
#define QUORVANE_BESIDE_4_VPAND(op) QUORVANE_ON_12(op) QUORVANE_ON_12(QUORVANE_VPAND) \
  QUORVANE_ON_12(QUORVANE_VPAND) QUORVANE_ON_12(QUORVANE_VPAND) QUORVANE_ON_12(QUORVANE_VPAND)
#define QUORVANE_X_BESIDE_PMULLD(op) QUORVANE_ON_12(op) QUORVANE_ON_12(QUORVANE_X_PMULLD)
#define QUORVANE_X_BESIDE_4_PAND(op) QUORVANE_ON_12(op) QUORVANE_ON_12(QUORVANE_X_PAND) \
  QUORVANE_ON_12(QUORVANE_X_PAND) QUORVANE_ON_12(QUORVANE_X_PAND) QUORVANE_ON_12(QUORVANE_X_PAND)
#define QUORVANE_Z_BESIDE_VPMULLD(op) QUORVANE_ON_12(op) QUORVANE_ON_12(QUORVANE_Z_VPMULLD)
#define QUORVANE_Z_BESIDE_4_VPAND(op) QUORVANE_ON_12(op) QUORVANE_ON_12(QUORVANE_Z_VPANDD) \
  QUORVANE_ON_12(QUORVANE_Z_VPANDD) QUORVANE_ON_12(QUORVANE_Z_VPANDD) QUORVANE_ON_12(QUORVANE_Z_VPANDD)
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
// Built without AVX-512, the compiler never uses the mask registers nor the
// upper zmm registers (nor can it be told they are clobbered).
#define QUORVANE_CLOBBERS "rax", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", \
  "xmm8", "xmm9", "xmm10", "xmm11"

// The three timings of one instruction of a vector width, printed as a line.
#define QUORVANE_TIMED_BESIDE(width, name, op, beside_multiply, beside_four) \
  print_timings(width, name, \
    cycles_each([] { asm volatile(QUORVANE_ON_12(op) QUORVANE_ON_12(op) ::: QUORVANE_CLOBBERS); }, ghz) / 2, \
    cycles_each([] { asm volatile(beside_multiply(op) ::: QUORVANE_CLOBBERS); }, ghz), \
    cycles_each([] { asm volatile(beside_four(op) ::: QUORVANE_CLOBBERS); }, ghz));
#define QUORVANE_TIMED(name, op) \
  QUORVANE_TIMED_BESIDE("ymm", name, op, QUORVANE_BESIDE_VPMULLD, QUORVANE_BESIDE_4_VPAND)
#define QUORVANE_X_TIMED(name, op) \
  QUORVANE_TIMED_BESIDE("xmm", name, op, QUORVANE_X_BESIDE_PMULLD, QUORVANE_X_BESIDE_4_PAND)
#define QUORVANE_Z_TIMED(name, op) \
  QUORVANE_TIMED_BESIDE("zmm", name, op, QUORVANE_Z_BESIDE_VPMULLD, QUORVANE_Z_BESIDE_4_VPAND)
// clang-format on

void print_timings(const char* width, const char* name, double alone, double with_multiply,
                   double with_four) {
  std::printf("%s\t%s\t%.3f\t%.3f\t%.3f\n", width, name, alone, with_multiply, with_four);
}

// The SSE4 and SSSE3 round loops' instructions (SSSE3 builds each 32-bit
// multiply from pmuludq and shuffles).
void time_every_128_bit_instruction(double ghz) {
  QUORVANE_X_TIMED("paddd", QUORVANE_X_PADDD)
  QUORVANE_X_TIMED("psubw", QUORVANE_X_PSUBW)
  QUORVANE_X_TIMED("paddw", QUORVANE_X_PADDW)
  QUORVANE_X_TIMED("pand", QUORVANE_X_PAND)
  QUORVANE_X_TIMED("pandn", QUORVANE_X_PANDN)
  QUORVANE_X_TIMED("por", QUORVANE_X_POR)
  QUORVANE_X_TIMED("pblendw", QUORVANE_X_PBLENDW)
  QUORVANE_X_TIMED("pcmpgtb", QUORVANE_X_PCMPGTB)
  QUORVANE_X_TIMED("pmulld", QUORVANE_X_PMULLD)
  QUORVANE_X_TIMED("pmulhw", QUORVANE_X_PMULHW)
  QUORVANE_X_TIMED("pmuludq", QUORVANE_X_PMULUDQ)
  QUORVANE_X_TIMED("psrldq", QUORVANE_X_PSRLDQ)
  QUORVANE_X_TIMED("packsswb", QUORVANE_X_PACKSSWB)
  QUORVANE_X_TIMED("pshufd", QUORVANE_X_PSHUFD)
  QUORVANE_X_TIMED("punpckldq", QUORVANE_X_PUNPCKLDQ)
  QUORVANE_X_TIMED("movdqa", QUORVANE_X_MOVDQA)
  QUORVANE_X_TIMED("movaps", QUORVANE_X_MOVAPS)
  QUORVANE_X_TIMED("pmovmskb", QUORVANE_X_PMOVMSKB)
}

// The AVX2 round loop's instructions.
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

// The AVX-512 round loop's: the same steps on 512 bits, its verdicts as
// compares into mask registers, joined, moved out and counted.
void time_every_512_bit_instruction(double ghz) {
  QUORVANE_Z_TIMED("vpaddd", QUORVANE_Z_VPADDD)
  QUORVANE_Z_TIMED("vpaddw", QUORVANE_Z_VPADDW)
  QUORVANE_Z_TIMED("vpsubw", QUORVANE_Z_VPSUBW)
  QUORVANE_Z_TIMED("vpacksswb", QUORVANE_Z_VPACKSSWB)
  QUORVANE_Z_TIMED("vpmovb2m", QUORVANE_Z_VPMOVB2M)
  QUORVANE_Z_TIMED("vpcmpnleb", QUORVANE_Z_VPCMPNLEB)
  QUORVANE_Z_TIMED("vpternlogq", QUORVANE_Z_VPTERNLOGQ)
  QUORVANE_Z_TIMED("vpandd", QUORVANE_Z_VPANDD)
  QUORVANE_Z_TIMED("vpblendmw", QUORVANE_Z_VPBLENDMW)
  QUORVANE_Z_TIMED("vmovdqu16", QUORVANE_Z_VMOVDQU16)
  QUORVANE_Z_TIMED("vpcmpnlew", QUORVANE_Z_VPCMPNLEW)
  QUORVANE_Z_TIMED("vpmulld", QUORVANE_Z_VPMULLD)
  QUORVANE_Z_TIMED("vpmulhw", QUORVANE_Z_VPMULHW)
  QUORVANE_Z_TIMED("vpsrldq", QUORVANE_Z_VPSRLDQ)
  QUORVANE_Z_TIMED("vpermt2w", QUORVANE_Z_VPERMT2W)
  QUORVANE_Z_TIMED("vmovdqa64", QUORVANE_Z_VMOVDQA64)
  QUORVANE_Z_TIMED("kandnd", QUORVANE_Z_KANDND)
  QUORVANE_Z_TIMED("kord", QUORVANE_Z_KORD)
  QUORVANE_Z_TIMED("kmovd", QUORVANE_Z_KMOVD)
  QUORVANE_Z_TIMED("kmovq", QUORVANE_Z_KMOVQ)
  QUORVANE_Z_TIMED("kortestd", QUORVANE_Z_KORTESTD)
  QUORVANE_Z_TIMED("popcnt", QUORVANE_Z_POPCNT)
}

#ifdef QUORVANE_LOOP_INSTRUCTIONS
#include QUORVANE_LOOP_INSTRUCTIONS

// cycles_each() counts twelve instructions a run; here a run is a pass.
void time_loop_alone(double ghz) {
  const double chained =
      12.0 * cycles_each(
                 [] {
                   asm volatile(QUORVANE_LOOP_CHAINED ::: QUORVANE_LOOP_CLOBBERS);
                 },
                 ghz);
  const double unchained =
      12.0 * cycles_each(
                 [] {
                   asm volatile(QUORVANE_LOOP_UNCHAINED ::: QUORVANE_LOOP_CLOBBERS);
                 },
                 ghz);
  std::printf("chained loop\t%.3f\nunchained loop\t%.3f\n", chained, unchained);
}
#endif

}  // namespace

int main() {
#ifdef QUORVANE_LOOP_INSTRUCTIONS
  time_loop_alone(quorvane::bench::core_clock_ghz());
#else
  const double ghz = quorvane::bench::core_clock_ghz();
  if (__builtin_cpu_supports("sse4.1")) {
    time_every_128_bit_instruction(ghz);
  }
  if (__builtin_cpu_supports("avx2")) {
    time_every_instruction(ghz);
  }
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")) {
    time_every_512_bit_instruction(ghz);
  }
#endif
  return 0;
}

#else

int main() { return 0; }

#endif
