#pragma once

// Which of Highway's x86 targets a processor runs, decided from its cpuid
// words and the register state its operating system saves (XCR0) alone, so
// that processors other than this one can be decided too.  Compiled on every
// architecture; only x86 reads the words from the hardware.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvane {

struct cpuid_leaf {
  std::uint32_t leaf;
  std::uint32_t subleaf;
};

// The cpuid leaves the decision reads, in the order x86_processor_words holds them.
inline constexpr std::array<cpuid_leaf, 5> x86_cpuid_leaves{{
    {0U, 0U},  // the vendor
    {1U, 0U},
    {7U, 0U},
    {7U, 1U},
    {0x80000001U, 0U},
}};

enum class cpuid_register : std::uint8_t { eax, ebx, ecx, edx };

struct x86_processor_words {
  // eax, ebx, ecx and edx of each of x86_cpuid_leaves; all zero for a leaf
  // the processor lacks.
  std::array<std::array<std::uint32_t, 4>, x86_cpuid_leaves.size()> cpuid;
  // The state components the operating system saves (XCR0), trusted only
  // where cpuid says it enabled XSAVE (OSXSAVE); there may be anything.
  std::uint64_t xcr0;
};

// Whether leaf 1 says the operating system enabled XSAVE, so that XCR0 can be read.
bool osxsave_enabled(const x86_processor_words& words);

// The Highway x86 targets (HWY_SSSE3 ... bits) a processor with `words`
// runs: each target's features present and the vector registers it uses
// saved on a context switch.
std::int64_t x86_targets_of(const x86_processor_words& words);

}  // namespace quorvane
