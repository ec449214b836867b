/*
 * Checks how x86_targets_of() and osxsave_enabled() read a processor's cpuid and XCR0 words, using
 * words built by hand so that the answers do not depend on the machine running the tests. Tables
 * of feature bits are stacked generation on generation in a builder, which also sets or clears
 * single bits and the saved state. The finished words go into a table of cases, each paired with
 * the exact set of Highway target bits expected for it.
 */
#include "cpu/x86_target_decision.hpp"

#include <gtest/gtest.h>
#include <hwy/detect_targets.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace quorvane {
namespace {

// A feature bit as the processor manuals place it: cpuid leaf, subleaf,
// register (0 eax, 1 ebx, 2 ecx, 3 edx) and bit.
struct manual_bit {
  std::uint32_t leaf;
  std::uint32_t subleaf;
  // Index into the four words held for a leaf, so it must stay within 0 to 3.
  std::size_t word;
  // Used as a shift count on a 32-bit word, so it must be below 32.
  unsigned bit;
};

// The feature sets of processor generations, from the manuals, each the
// features that the generation's Highway target adds to the one before.
// Core 2: SSE, SSE2, SSE3, SSSE3.
constexpr std::array<manual_bit, 4> core2{
    {{1, 0, 3, 25}, {1, 0, 3, 26}, {1, 0, 2, 0}, {1, 0, 2, 9}}};
// Westmere: SSE4.1, SSE4.2, PCLMULQDQ, AES.
constexpr std::array<manual_bit, 4> westmere{
    {{1, 0, 2, 19}, {1, 0, 2, 20}, {1, 0, 2, 1}, {1, 0, 2, 25}}};
// Haswell: AVX, F16C, FMA, AVX2, BMI1, BMI2, LZCNT.
constexpr std::array<manual_bit, 7> haswell{{{1, 0, 2, 28},
                                             {1, 0, 2, 29},
                                             {1, 0, 2, 12},
                                             {7, 0, 1, 5},
                                             {7, 0, 1, 3},
                                             {7, 0, 1, 8},
                                             {0x80000001U, 0, 2, 5}}};
// Skylake-SP: AVX512F, DQ, CD, BW, VL.
constexpr std::array<manual_bit, 5> skylake_sp{
    {{7, 0, 1, 16}, {7, 0, 1, 17}, {7, 0, 1, 28}, {7, 0, 1, 30}, {7, 0, 1, 31}}};
// Ice Lake: VBMI, VBMI2, GFNI, VAES, VPCLMULQDQ, VNNI, BITALG, VPOPCNTDQ.
constexpr std::array<manual_bit, 8> ice_lake{{{7, 0, 2, 1},
                                              {7, 0, 2, 6},
                                              {7, 0, 2, 8},
                                              {7, 0, 2, 9},
                                              {7, 0, 2, 10},
                                              {7, 0, 2, 11},
                                              {7, 0, 2, 12},
                                              {7, 0, 2, 14}}};
// The one feature here outside subleaf 0, so setting it needs leaf 7, subleaf 1 among
// x86_cpuid_leaves.
constexpr manual_bit avx512_bf16{7, 1, 0, 5};
constexpr manual_bit avx512_fp16{7, 0, 3, 23};
// Says that the operating system has turned XSAVE on, while the xsave bit says only that the
// processor has it; XCR0 can be read only when this one is set.
constexpr manual_bit osxsave{1, 0, 2, 27};
constexpr manual_bit xsave{1, 0, 2, 26};

// XCR0's state components: x87, SSE (XMM), AVX (YMM), opmask, ZMM0-15 upper halves, ZMM16-31.
constexpr std::uint64_t x87_state = 1U << 0U;
constexpr std::uint64_t xmm_state = 1U << 1U;
constexpr std::uint64_t ymm_state = 1U << 2U;
constexpr std::uint64_t opmask_state = 1U << 5U;
constexpr std::uint64_t zmm_high_state = 1U << 6U;
constexpr std::uint64_t zmm_16_31_state = 1U << 7U;
// Bits 0, 1 and 2, so 0x7.
constexpr std::uint64_t up_to_ymm = x87_state | xmm_state | ymm_state;
// 0x7 with bits 5, 6 and 7 added, so 0xE7; bits 3 and 4 are no part of the AVX-512 state and stay
// clear.
constexpr std::uint64_t up_to_zmm = up_to_ymm | opmask_state | zmm_high_state | zmm_16_31_state;

enum class vendor : std::uint8_t { amd, intel };

// Builds the words of an imagined processor. Every bit outside leaf 0 starts at zero, and the
// setters return the same object so that calls chain and apply in order.
class processor {
 public:
  explicit processor(vendor maker) {
    // Leaf 0: the highest basic leaf in eax, the vendor in ebx, edx, ecx.
    const bool amd = maker == vendor::amd;
    // Words are stored in the order eax, ebx, ecx, edx, while the vendor text runs through ebx,
    // edx, ecx, so its last part stands before its middle one here. Index 0 relies on leaf 0 being
    // first in x86_cpuid_leaves.
    built.cpuid.at(0) = {7U, amd ? 0x68747541U : 0x756E6547U, amd ? 0x444D4163U : 0x6C65746EU,
                         amd ? 0x69746E65U : 0x49656E69U};
  }

  processor& with(manual_bit feature) {
    word_holding(feature) |= 1U << feature.bit;
    return *this;
  }

  template <std::size_t N>
  processor& with(const std::array<manual_bit, N>& features) {
    for (const manual_bit feature : features) {
      with(feature);
    }
    return *this;
  }

  // Has to follow the with() that sets the feature, because a later with() would set the bit
  // again.
  processor& without(manual_bit feature) {
    word_holding(feature) &= ~(1U << feature.bit);
    return *this;
  }

  // XSAVE enabled by the operating system, which saves `state`.
  processor& saving(std::uint64_t state) {
    with(xsave).with(osxsave);
    // Replaces the whole word, so the last call to this or to xcr0_word() decides the saved state.
    built.xcr0 = state;
    return *this;
  }

  // An XCR0 word whatever cpuid says of XSAVE.
  processor& xcr0_word(std::uint64_t state) {
    // Leaves the cpuid bits alone, which allows a nonzero XCR0 beside a clear OSXSAVE bit.
    built.xcr0 = state;
    return *this;
  }

  // Returns a copy, so the words outlive the temporary builder they are usually taken from.
  [[nodiscard]] x86_processor_words words() const { return built; }

 private:
  std::uint32_t& word_holding(manual_bit feature) {
    for (std::size_t leaf = 0; leaf < x86_cpuid_leaves.size(); ++leaf) {
      if (x86_cpuid_leaves.at(leaf).leaf == feature.leaf &&
          x86_cpuid_leaves.at(leaf).subleaf == feature.subleaf) {
        // The position found in x86_cpuid_leaves is used for the words too, so both must keep the
        // same order.
        return built.cpuid.at(leaf).at(feature.word);
      }
    }
    // Fails the running test without stopping it, so a mistyped or unlisted leaf cannot pass as a
    // feature that is merely absent.
    ADD_FAILURE() << "leaf " << feature.leaf << " is not read";
    return unread;
  }

  x86_processor_words built{};
  // Takes the writes meant for a leaf that is not listed, so that word_holding() has something
  // valid to refer to and the built words stay unchanged.
  std::uint32_t unread = 0;
};

// The chain yields a reference to a temporary, which returning by value copies before the
// temporary ends.
processor up_to_westmere(vendor maker) { return processor(maker).with(core2).with(westmere); }
processor up_to_haswell(vendor maker) { return up_to_westmere(maker).with(haswell); }
processor up_to_skylake_sp(vendor maker) { return up_to_haswell(maker).with(skylake_sp); }
processor up_to_ice_lake(vendor maker) { return up_to_skylake_sp(maker).with(ice_lake); }

constexpr std::int64_t sse4_and_below = HWY_SSSE3 | HWY_SSE4;
constexpr std::int64_t avx2_and_below = sse4_and_below | HWY_AVX2;
constexpr std::int64_t avx3_and_below = avx2_and_below | HWY_AVX3;
constexpr std::int64_t avx3_dl_and_below = avx3_and_below | HWY_AVX3_DL;

// Zen 4 and later, where the installed Highway has a target for them.
constexpr std::int64_t zen4_target =
#if defined(HWY_AVX3_ZEN4)
    HWY_AVX3_ZEN4;
#else
    // Zero adds no bit, so with such a Highway the Zen 4 case expects just the AVX3_DL set.
    0;
#endif
constexpr std::int64_t spr_target =
#if defined(HWY_AVX3_SPR)
    HWY_AVX3_SPR;
#else
    0;
#endif

struct decision_case {
  std::string_view what;
  x86_processor_words words;
  std::int64_t targets;
};

TEST(X86TargetDecision, EachProcessorRunsTheTargetsItsFeaturesAndSavedStateAllow) {
  // Most rows take away one feature or one state component and expect the target that needs it,
  // and those above it, to go. Saved state counts only with OSXSAVE set: Haswell without it keeps
  // the SSE4 set, but with XCR0 at 0x4, YMM without XMM, it gets no target at all. The BF16 rows
  // show that the vendor counts as well as the features.
  const std::initializer_list<decision_case> cases{
      {"nothing", processor(vendor::intel).words(), 0},
      {"Core 2, no XSAVE", processor(vendor::intel).with(core2).words(), HWY_SSSE3},
      {"Westmere, no XSAVE", up_to_westmere(vendor::intel).words(), sse4_and_below},
      {"Westmere without AES", up_to_westmere(vendor::intel).without({1, 0, 2, 25}).words(),
       HWY_SSSE3},
      {"Haswell saving YMM", up_to_haswell(vendor::intel).saving(up_to_ymm).words(),
       avx2_and_below},
      {"Haswell saving XMM alone",
       up_to_haswell(vendor::intel).saving(x87_state | xmm_state).words(), sse4_and_below},
      {"Haswell, XSAVE not enabled, XCR0 word set",
       up_to_haswell(vendor::intel).with(xsave).xcr0_word(up_to_ymm).words(), sse4_and_below},
      {"Haswell saving YMM but not XMM", up_to_haswell(vendor::intel).saving(ymm_state).words(), 0},
      {"Haswell without BMI2",
       up_to_haswell(vendor::intel).saving(up_to_ymm).without({7, 0, 1, 8}).words(),
       sse4_and_below},
      {"Haswell without LZCNT",
       up_to_haswell(vendor::amd).saving(up_to_ymm).without({0x80000001U, 0, 2, 5}).words(),
       sse4_and_below},
      {"Skylake-SP saving ZMM", up_to_skylake_sp(vendor::intel).saving(up_to_zmm).words(),
       avx3_and_below},
      {"Skylake-SP saving YMM alone", up_to_skylake_sp(vendor::intel).saving(up_to_ymm).words(),
       avx2_and_below},
      {"Skylake-SP without the opmask state",
       up_to_skylake_sp(vendor::intel).saving(up_to_zmm & ~opmask_state).words(), avx2_and_below},
      {"Skylake-SP without the upper halves of ZMM0-15",
       up_to_skylake_sp(vendor::intel).saving(up_to_zmm & ~zmm_high_state).words(), avx2_and_below},
      {"Skylake-SP without ZMM16-31",
       up_to_skylake_sp(vendor::intel).saving(up_to_zmm & ~zmm_16_31_state).words(),
       avx2_and_below},
      {"Skylake-SP, no XSAVE", up_to_skylake_sp(vendor::intel).words(), sse4_and_below},
      {"Skylake-SP without AVX512CD",
       up_to_skylake_sp(vendor::intel).saving(up_to_zmm).without({7, 0, 1, 28}).words(),
       avx2_and_below},
      {"Ice Lake", up_to_ice_lake(vendor::intel).saving(up_to_zmm).words(), avx3_dl_and_below},
      {"Ice Lake without GFNI",
       up_to_ice_lake(vendor::intel).saving(up_to_zmm).without({7, 0, 2, 8}).words(),
       avx3_and_below},
      {"Zen 4", up_to_ice_lake(vendor::amd).with(avx512_bf16).saving(up_to_zmm).words(),
       avx3_dl_and_below | zen4_target},
      {"Zen 4's features on an Intel processor",
       up_to_ice_lake(vendor::intel).with(avx512_bf16).saving(up_to_zmm).words(),
       avx3_dl_and_below},
      {"Zen 4 saving YMM alone",
       up_to_ice_lake(vendor::amd).with(avx512_bf16).saving(up_to_ymm).words(), avx2_and_below},
      {"Sapphire Rapids",
       up_to_ice_lake(vendor::intel).with(avx512_bf16).with(avx512_fp16).saving(up_to_zmm).words(),
       avx3_dl_and_below | spr_target},
  };
  for (const decision_case& c : cases) {
    // Bitsets make a mismatch print as binary digits, in which the differing target bit can be
    // found.
    EXPECT_EQ(std::bitset<64>(static_cast<std::uint64_t>(x86_targets_of(c.words))),
              std::bitset<64>(static_cast<std::uint64_t>(c.targets)))
        << c.what;
  }
}

// The xgetbv instruction that reads XCR0 faults while OSXSAVE is clear, so the XSAVE bit by itself
// must not be enough.
TEST(X86TargetDecision, XcrZeroIsReadOnlyWhereTheSystemEnabledXsave) {
  EXPECT_FALSE(osxsave_enabled(processor(vendor::amd).with(xsave).words()));
  EXPECT_TRUE(osxsave_enabled(processor(vendor::amd).saving(up_to_zmm).words()));
}

}  // namespace
}  // namespace quorvane
