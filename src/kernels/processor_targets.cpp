#include "kernels/processor_targets.hpp"

#include <hwy/detect_targets.h>

#include <cstdint>
#include <initializer_list>

#if HWY_ARCH_X86
#include <cpuid.h>
#elif HWY_ARCH_ARM_A64 || defined(__s390x__)
#include <sys/auxv.h>
#endif
#if HWY_ARCH_ARM_A64
#include <sys/prctl.h>
#endif

namespace quorvane {

namespace {

constexpr bool has_all(std::uint64_t flags, std::uint64_t wanted) {
  return (flags & wanted) == wanted;
}

constexpr std::uint64_t bit(unsigned position) { return std::uint64_t{1} << position; }

// What every processor runs: the target the compiler was told to assume and
// the portable ones written without vector instructions; on x86-64 also SSE2
// (Highway 1.2 defines its bit on every architecture).
constexpr std::int64_t always_runnable = HWY_STATIC_TARGET | HWY_EMU128 | HWY_SCALAR
#if defined(HWY_SSE2) && HWY_ARCH_X86_64
                                         | HWY_SSE2
#endif
    ;

#if HWY_ARCH_X86

// One bit per processor feature Highway's x86 targets need.
enum class x86_feature : unsigned {
  sse,
  sse2,
  sse3,
  ssse3,
  sse41,
  sse42,
  clmul,
  aes,
  avx,
  avx2,
  f16c,
  fma,
  lzcnt,
  bmi,
  bmi2,
  avx512f,
  avx512vl,
  avx512dq,
  avx512bw,
  vnni,
  vpclmulqdq,
  vbmi,
  vbmi2,
  vaes,
  popcntdq,
  bitalg,
  avx512cd,
  gfni,
  avx512bf16,
  avx512fp16,
};

constexpr std::uint64_t feature(x86_feature which) { return bit(static_cast<unsigned>(which)); }

constexpr std::uint64_t features(std::initializer_list<x86_feature> which) {
  std::uint64_t set = 0;
  for (const x86_feature one : which) {
    set |= feature(one);
  }
  return set;
}

// Each target's features, as Highway requires them before it runs a target.
constexpr std::uint64_t ssse3_group =
    features({x86_feature::sse, x86_feature::sse2, x86_feature::sse3, x86_feature::ssse3});
constexpr std::uint64_t sse4_group = ssse3_group | features({x86_feature::sse41, x86_feature::sse42,
                                                             x86_feature::clmul, x86_feature::aes});
constexpr std::uint64_t avx2_group =
    sse4_group |
    features({x86_feature::avx, x86_feature::avx2, x86_feature::lzcnt, x86_feature::bmi,
              x86_feature::bmi2, x86_feature::fma, x86_feature::f16c});
constexpr std::uint64_t avx3_group =
    avx2_group | features({x86_feature::avx512f, x86_feature::avx512vl, x86_feature::avx512dq,
                           x86_feature::avx512bw, x86_feature::avx512cd});
constexpr std::uint64_t avx3_dl_group =
    avx3_group |
    features({x86_feature::vnni, x86_feature::vpclmulqdq, x86_feature::vbmi, x86_feature::vbmi2,
              x86_feature::vaes, x86_feature::popcntdq, x86_feature::bitalg, x86_feature::gfni});
// The targets of newer Highway releases: Zen 4 adds BF16 (and Highway takes
// it on AMD's processors alone), Sapphire Rapids FP16 as well.
#if defined(HWY_AVX3_ZEN4) || defined(HWY_AVX3_SPR)
constexpr std::uint64_t avx3_zen4_group = avx3_dl_group | feature(x86_feature::avx512bf16);
#endif
#if defined(HWY_AVX3_SPR)
constexpr std::uint64_t avx3_spr_group = avx3_zen4_group | feature(x86_feature::avx512fp16);
#endif

struct cpuid_registers {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
};

// The registers of cpuid leaf `leaf` and `subleaf`; all zero where the
// processor has no such leaf.
cpuid_registers cpuid_leaf(unsigned leaf, unsigned subleaf = 0) {
  cpuid_registers out;
  if (__get_cpuid_count(leaf, subleaf, &out.eax, &out.ebx, &out.ecx, &out.edx) == 0) {
    return cpuid_registers{};
  }
  return out;
}

constexpr bool is_set(unsigned word, unsigned position) { return ((word >> position) & 1U) != 0; }

std::uint64_t flag_if(bool present, x86_feature which) { return present ? feature(which) : 0; }

std::uint64_t x86_features() {
  const cpuid_registers basic = cpuid_leaf(1);
  const cpuid_registers extended = cpuid_leaf(7);
  const cpuid_registers extended_1 = cpuid_leaf(7, 1);
  const cpuid_registers amd = cpuid_leaf(0x80000001U);
  using enum x86_feature;
  return flag_if(is_set(extended.ebx, 28), avx512cd) | flag_if(is_set(extended.ecx, 8), gfni) |
         flag_if(is_set(extended_1.eax, 5), avx512bf16) |
         flag_if(is_set(extended.edx, 23), avx512fp16) | flag_if(is_set(basic.edx, 25), sse) |
         flag_if(is_set(basic.edx, 26), sse2) | flag_if(is_set(basic.ecx, 0), sse3) |
         flag_if(is_set(basic.ecx, 1), clmul) | flag_if(is_set(basic.ecx, 9), ssse3) |
         flag_if(is_set(basic.ecx, 12), fma) | flag_if(is_set(basic.ecx, 19), sse41) |
         flag_if(is_set(basic.ecx, 20), sse42) | flag_if(is_set(basic.ecx, 25), aes) |
         flag_if(is_set(basic.ecx, 28), avx) | flag_if(is_set(basic.ecx, 29), f16c) |
         flag_if(is_set(amd.ecx, 5), lzcnt) | flag_if(is_set(extended.ebx, 3), bmi) |
         flag_if(is_set(extended.ebx, 5), avx2) | flag_if(is_set(extended.ebx, 8), bmi2) |
         flag_if(is_set(extended.ebx, 16), avx512f) | flag_if(is_set(extended.ebx, 17), avx512dq) |
         flag_if(is_set(extended.ebx, 30), avx512bw) | flag_if(is_set(extended.ebx, 31), avx512vl) |
         flag_if(is_set(extended.ecx, 1), vbmi) | flag_if(is_set(extended.ecx, 6), vbmi2) |
         flag_if(is_set(extended.ecx, 9), vaes) | flag_if(is_set(extended.ecx, 10), vpclmulqdq) |
         flag_if(is_set(extended.ecx, 11), vnni) | flag_if(is_set(extended.ecx, 12), bitalg) |
         flag_if(is_set(extended.ecx, 14), popcntdq);
}

#if defined(HWY_AVX3_ZEN4)
// "AuthenticAMD" in cpuid leaf 0's ebx, edx, ecx.
bool is_amd() {
  const cpuid_registers vendor = cpuid_leaf(0);
  return vendor.ebx == 0x68747541U && vendor.edx == 0x69746E65U && vendor.ecx == 0x444D4163U;
}
#endif

// The register state the operating system saves on a context switch (XCR0);
// where it has not enabled XSAVE, only the SSE state, which every x86-64
// system keeps with FXSAVE.
std::uint64_t saved_register_state() {
  constexpr std::uint64_t sse_state = 1U << 1U;
  if (!is_set(cpuid_leaf(1).ecx, 27)) {
    return sse_state;
  }
  unsigned low = 0;
  unsigned high = 0;
  // xgetbv by its encoding, so that no function needs the XSAVE target flag.
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
  return (std::uint64_t{high} << 32U) | low;
}

std::int64_t x86_targets() {
  const std::uint64_t flags = x86_features();
  const std::uint64_t state = saved_register_state();
  // The vector registers each family uses must survive a context switch:
  // XMM (bit 1), YMM (bit 2), and the opmask and ZMM registers (bits 5-7).
  const bool xmm_kept = has_all(state, bit(1));
  const bool ymm_kept = xmm_kept && has_all(state, bit(2));
  const bool zmm_kept = ymm_kept && has_all(state, bit(5) | bit(6) | bit(7));
  std::int64_t targets = 0;
  targets |= xmm_kept && has_all(flags, ssse3_group) ? HWY_SSSE3 : 0;
  targets |= xmm_kept && has_all(flags, sse4_group) ? HWY_SSE4 : 0;
  targets |= ymm_kept && has_all(flags, avx2_group) ? HWY_AVX2 : 0;
  targets |= zmm_kept && has_all(flags, avx3_group) ? HWY_AVX3 : 0;
  targets |= zmm_kept && has_all(flags, avx3_dl_group) ? HWY_AVX3_DL : 0;
#if defined(HWY_AVX3_ZEN4)
  targets |= zmm_kept && is_amd() && has_all(flags, avx3_zen4_group) ? HWY_AVX3_ZEN4 : 0;
#endif
#if defined(HWY_AVX3_SPR)
  targets |= zmm_kept && has_all(flags, avx3_spr_group) ? HWY_AVX3_SPR : 0;
#endif
  return targets;
}

#elif HWY_ARCH_ARM_A64

// The SVE vector length in bytes, 0 where there is no SVE.  Highway has
// targets for two lengths: SVE at 256 bits, SVE2 at 128 bits.
std::int64_t sve_vector_bytes() {
  const int length = prctl(PR_SVE_GET_VL);
  return length < 0 ? 0 : (length & PR_SVE_VL_LEN_MASK);
}

std::int64_t arm_targets() {
  const unsigned long hwcap = getauxval(AT_HWCAP);
  const unsigned long hwcap2 = getauxval(AT_HWCAP2);
  std::int64_t targets = 0;
#if defined(HWY_NEON_WITHOUT_AES)
  targets |= HWY_NEON_WITHOUT_AES;
#endif
  // Highway's NEON target uses the AES instructions too.
  targets |= (hwcap & HWCAP_AES) != 0 ? HWY_NEON : 0;
#if defined(HWY_NEON_BF16)
  // Highway 1.2's NEON_BF16: NEON's, with half-precision vectors, dot products and bfloat16.
  constexpr unsigned long neon_bf16_group = HWCAP_AES | HWCAP_ASIMDHP | HWCAP_ASIMDDP;
  const bool neon_bf16 =
      (hwcap & neon_bf16_group) == neon_bf16_group && (hwcap2 & HWCAP2_BF16) != 0;
  targets |= neon_bf16 ? HWY_NEON_BF16 : 0;
#endif
  const bool sve = (hwcap & HWCAP_SVE) != 0;
  const bool sve2 = (hwcap2 & HWCAP2_SVE2) != 0 && (hwcap2 & HWCAP2_SVEAES) != 0;
  const std::int64_t vector_bytes = sve ? sve_vector_bytes() : 0;
  targets |= sve ? HWY_SVE : 0;
  targets |= sve2 ? HWY_SVE2 : 0;
  targets |= sve && vector_bytes == 32 ? HWY_SVE_256 : 0;
  targets |= sve2 && vector_bytes == 16 ? HWY_SVE2_128 : 0;
  return targets;
}

#elif defined(__s390x__)

std::int64_t s390x_targets() {
  std::int64_t targets = 0;
#if defined(HWY_Z14) && defined(HWCAP_S390_VXRS) && defined(HWCAP_S390_VXRS_EXT)
  const unsigned long hwcap = getauxval(AT_HWCAP);
  const bool enhanced_vectors =
      (hwcap & HWCAP_S390_VXRS) != 0 && (hwcap & HWCAP_S390_VXRS_EXT) != 0;
  targets |= enhanced_vectors ? HWY_Z14 : 0;
#if defined(HWY_Z15) && defined(HWCAP_S390_VXRS_EXT2)
  targets |= enhanced_vectors && (hwcap & HWCAP_S390_VXRS_EXT2) != 0 ? HWY_Z15 : 0;
#endif
#endif
  return targets;
}

#endif

std::int64_t detected_targets() {
#if HWY_ARCH_X86
  return always_runnable | x86_targets();
#elif HWY_ARCH_ARM_A64
  return always_runnable | arm_targets();
#elif defined(__s390x__)
  return always_runnable | s390x_targets();
#else
  // Elsewhere the build runs what the compiler was told the processor runs.
  return always_runnable;
#endif
}

}  // namespace

std::int64_t targets_of_this_processor() {
  // Asked once: under a hypervisor every cpuid instruction traps.
  static const std::int64_t targets = detected_targets();
  return targets;
}

}  // namespace quorvane
