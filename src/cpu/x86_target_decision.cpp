/*
 * Turns stored cpuid words and an XCR0 value into a set of Highway target bits, without running
 * any processor instruction itself. A table maps the scattered cpuid bits to one 64-bit feature
 * set, and a second set holds the register state the operating system saves. A target's bit is set
 * only where both sets meet its needs. The feature groups are cumulative, each built from the one
 * before, so a feature added to one group becomes a requirement of every wider one. Nothing is
 * kept between calls, so the result depends on the given words alone.
 */
#include "cpu/x86_target_decision.hpp"

#include <hwy/detect_targets.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace quorvane {

namespace {

// One bit per processor feature Highway's x86 targets need.
enum class x86_feature : std::uint8_t {
  // An enumerator's value is its bit position in a 64-bit feature set, so there can be at most 64
  // of them. Their order is free: the table and the groups refer to them by name.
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

// A row says that `feature` is present when bit `bit` of register `word` is set in the answer to
// `leaf` and `subleaf`.
struct feature_bit {
  std::uint32_t leaf;
  std::uint32_t subleaf;
  cpuid_register word;
  unsigned bit;
  x86_feature feature;
};

// Where cpuid reports each feature.
constexpr std::array<feature_bit, 30> feature_bits{{
    {1U, 0U, cpuid_register::edx, 25, x86_feature::sse},
    {1U, 0U, cpuid_register::edx, 26, x86_feature::sse2},
    {1U, 0U, cpuid_register::ecx, 0, x86_feature::sse3},
    {1U, 0U, cpuid_register::ecx, 1, x86_feature::clmul},
    {1U, 0U, cpuid_register::ecx, 9, x86_feature::ssse3},
    {1U, 0U, cpuid_register::ecx, 12, x86_feature::fma},
    {1U, 0U, cpuid_register::ecx, 19, x86_feature::sse41},
    {1U, 0U, cpuid_register::ecx, 20, x86_feature::sse42},
    {1U, 0U, cpuid_register::ecx, 25, x86_feature::aes},
    {1U, 0U, cpuid_register::ecx, 28, x86_feature::avx},
    {1U, 0U, cpuid_register::ecx, 29, x86_feature::f16c},
    {7U, 0U, cpuid_register::ebx, 3, x86_feature::bmi},
    {7U, 0U, cpuid_register::ebx, 5, x86_feature::avx2},
    {7U, 0U, cpuid_register::ebx, 8, x86_feature::bmi2},
    {7U, 0U, cpuid_register::ebx, 16, x86_feature::avx512f},
    {7U, 0U, cpuid_register::ebx, 17, x86_feature::avx512dq},
    {7U, 0U, cpuid_register::ebx, 28, x86_feature::avx512cd},
    {7U, 0U, cpuid_register::ebx, 30, x86_feature::avx512bw},
    {7U, 0U, cpuid_register::ebx, 31, x86_feature::avx512vl},
    {7U, 0U, cpuid_register::ecx, 1, x86_feature::vbmi},
    {7U, 0U, cpuid_register::ecx, 6, x86_feature::vbmi2},
    {7U, 0U, cpuid_register::ecx, 8, x86_feature::gfni},
    {7U, 0U, cpuid_register::ecx, 9, x86_feature::vaes},
    {7U, 0U, cpuid_register::ecx, 10, x86_feature::vpclmulqdq},
    {7U, 0U, cpuid_register::ecx, 11, x86_feature::vnni},
    {7U, 0U, cpuid_register::ecx, 12, x86_feature::bitalg},
    {7U, 0U, cpuid_register::ecx, 14, x86_feature::popcntdq},
    {7U, 0U, cpuid_register::edx, 23, x86_feature::avx512fp16},
    {7U, 1U, cpuid_register::eax, 5, x86_feature::avx512bf16},
    {0x80000001U, 0U, cpuid_register::ecx, 5, x86_feature::lzcnt},
}};

// Every feature's leaf is among those read.
static_assert(std::ranges::all_of(feature_bits, [](feature_bit row) {
  // word_of() has no answer for a leaf that is not listed, so a table row naming one stops the
  // build here instead of failing at run time.
  return std::ranges::any_of(x86_cpuid_leaves, [&](cpuid_leaf read) {
    return read.leaf == row.leaf && read.subleaf == row.subleaf;
  });
}));

// `position` must be below 64, since a wider shift is undefined.
constexpr std::uint64_t bit(unsigned position) { return std::uint64_t{1} << position; }

// Compares with `wanted` rather than with zero, so that a single missing bit fails the test.
constexpr bool has_all(std::uint64_t flags, std::uint64_t wanted) {
  return (flags & wanted) == wanted;
}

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
// lzcnt is reported in the extended leaf 0x80000001. A processor without that leaf has zeros there
// and so gets neither AVX2 nor any wider target.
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
// Takes over the BF16 requirement but not the vendor condition, which is tested apart from the
// groups.
constexpr std::uint64_t avx3_spr_group = avx3_zen4_group | feature(x86_feature::avx512fp16);
#endif

std::uint32_t word_of(const x86_processor_words& words, std::uint32_t leaf, std::uint32_t subleaf,
                      cpuid_register word) {
  const auto* const found = std::ranges::find_if(x86_cpuid_leaves, [&](cpuid_leaf read) {
    return read.leaf == leaf && read.subleaf == subleaf;
  });
  // The position in x86_cpuid_leaves is also the position in words.cpuid: leaf 7, subleaf 1 is
  // entry 3. An unlisted leaf would give 5, one past the end, and at() would throw.
  const auto index = static_cast<std::size_t>(std::distance(x86_cpuid_leaves.begin(), found));
  return words.cpuid.at(index).at(static_cast<std::size_t>(word));
}

std::uint64_t features_of(const x86_processor_words& words) {
  std::uint64_t present = 0;
  for (const feature_bit row : feature_bits) {
    const std::uint32_t word = word_of(words, row.leaf, row.subleaf, row.word);
    // With leaf 7's ebx at 0x20, the avx2 row shifts by 5 and finds 1, so bit 9, avx2's place in
    // the enumeration, is set.
    present |= ((word >> row.bit) & 1U) != 0 ? feature(row.feature) : 0;
  }
  return present;
}

#if defined(HWY_AVX3_ZEN4)
// "AuthenticAMD" in cpuid leaf 0's ebx, edx, ecx.
bool is_amd(const x86_processor_words& words) {
  return word_of(words, 0U, 0U, cpuid_register::ebx) == 0x68747541U &&
         word_of(words, 0U, 0U, cpuid_register::edx) == 0x69746E65U &&
         word_of(words, 0U, 0U, cpuid_register::ecx) == 0x444D4163U;
}
#endif

// The register state the operating system saves on a context switch; where
// it has not enabled XSAVE, only the SSE state, which every x86-64 system
// keeps with FXSAVE.
std::uint64_t saved_register_state(const x86_processor_words& words) {
  // Without OSXSAVE the xcr0 field is ignored, whatever it holds. Bit 1 alone then rules out every
  // target that needs YMM or ZMM registers, even if cpuid reports the features.
  return osxsave_enabled(words) ? words.xcr0 : bit(1);
}

}  // namespace

bool osxsave_enabled(const x86_processor_words& words) {
  // Reads only the cpuid words, because read_x86_words() calls it before xcr0 is filled in: xgetbv
  // faults where this bit is clear.
  return ((word_of(words, 1U, 0U, cpuid_register::ecx) >> 27U) & 1U) != 0;
}

// Each target is decided on its own, yet a wider one brings the narrower ones with it, since both
// the groups and the register conditions nest. The result may be 0; detected_targets() adds the
// baseline.
std::int64_t x86_targets_of(const x86_processor_words& words) {
  const std::uint64_t flags = features_of(words);
  const std::uint64_t state = saved_register_state(words);
  // The vector registers each family uses must survive a context switch:
  // XMM (bit 1), YMM (bit 2), and the opmask and ZMM registers (bits 5-7).
  const bool xmm_kept = has_all(state, bit(1));
  // An XCR0 of 0x7 keeps XMM and YMM but not ZMM, so AVX2 can be chosen and AVX3 cannot; 0xE7
  // allows both.
  const bool ymm_kept = xmm_kept && has_all(state, bit(2));
  // All three bits are needed: 0x67 lacks bit 7 and so rules out every AVX3 target.
  const bool zmm_kept = ymm_kept && has_all(state, bit(5) | bit(6) | bit(7));
  std::int64_t targets = 0;
  targets |= xmm_kept && has_all(flags, ssse3_group) ? HWY_SSSE3 : 0;
  targets |= xmm_kept && has_all(flags, sse4_group) ? HWY_SSE4 : 0;
  targets |= ymm_kept && has_all(flags, avx2_group) ? HWY_AVX2 : 0;
  targets |= zmm_kept && has_all(flags, avx3_group) ? HWY_AVX3 : 0;
  targets |= zmm_kept && has_all(flags, avx3_dl_group) ? HWY_AVX3_DL : 0;
#if defined(HWY_AVX3_ZEN4)
  targets |= zmm_kept && is_amd(words) && has_all(flags, avx3_zen4_group) ? HWY_AVX3_ZEN4 : 0;
#endif
#if defined(HWY_AVX3_SPR)
  targets |= zmm_kept && has_all(flags, avx3_spr_group) ? HWY_AVX3_SPR : 0;
#endif
  return targets;
}

}  // namespace quorvane
