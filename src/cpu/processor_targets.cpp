#include "cpu/processor_targets.hpp"

#include <hwy/detect_targets.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "cpu/x86_target_decision.hpp"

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

// What every processor runs: the target the compiler was told to assume and
// the portable ones written without vector instructions; on x86-64 also SSE2
// (Highway 1.2 defines its bit on every architecture).
constexpr std::int64_t always_runnable = HWY_STATIC_TARGET | HWY_EMU128 | HWY_SCALAR
#if defined(HWY_SSE2) && HWY_ARCH_X86_64
                                         | HWY_SSE2
#endif
    ;

#if HWY_ARCH_X86

// The registers of cpuid leaf `leaf` and `subleaf`; all zero where the
// processor has no such leaf.
std::array<std::uint32_t, 4> cpuid_words(cpuid_leaf which) {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid_count(which.leaf, which.subleaf, &eax, &ebx, &ecx, &edx) == 0) {
    return {};
  }
  return {eax, ebx, ecx, edx};
}

x86_processor_words read_x86_words() {
  x86_processor_words words{};
  for (std::size_t read = 0; read < x86_cpuid_leaves.size(); ++read) {
    words.cpuid.at(read) = cpuid_words(x86_cpuid_leaves.at(read));
  }
  if (osxsave_enabled(words)) {
    unsigned low = 0;
    unsigned high = 0;
    // xgetbv by its encoding, so that no function needs the XSAVE target flag.
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
    words.xcr0 = (std::uint64_t{high} << 32U) | low;
  }
  return words;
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
  return always_runnable | x86_targets_of(read_x86_words());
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
