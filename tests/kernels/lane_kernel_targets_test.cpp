#include <gtest/gtest.h>
#include <hwy/highway.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kernels/lane_kernels.hpp"
#include "kernels/portable_verdict_kernels.hpp"

namespace quorvane {
namespace {

// Every kernel gives the same counts, so only this tells a table that runs
// one target's code under another's name from a sound one.
TEST(LaneKernelTargets, EachEntryHoldsTheCodeOfItsOwnTarget) {
  const std::vector<std::int64_t> runs = kernel_targets_this_processor_runs();
  ASSERT_FALSE(runs.empty());
  std::vector<target_kernels> entries;
  for (const std::int64_t target : runs) {
    const std::optional<target_kernels> kernels = kernels_for_target(target);
    ASSERT_TRUE(kernels.has_value()) << hwy::TargetName(target);
    EXPECT_EQ(kernels->compiled_for, target) << hwy::TargetName(target);
    EXPECT_NE(kernels->exact_test_hits, nullptr) << hwy::TargetName(target);
    EXPECT_NE(kernels->count_runs_hits, nullptr) << hwy::TargetName(target);
    entries.push_back(*kernels);
  }
  for (std::size_t first = 0; first < entries.size(); ++first) {
    for (std::size_t second = first + 1; second < entries.size(); ++second) {
      const auto pair = testing::Message()
                        << hwy::TargetName(runs[first]) << " and " << hwy::TargetName(runs[second]);
      EXPECT_NE(entries[first].count_runs_hits, entries[second].count_runs_hits) << pair;
      EXPECT_NE(entries[first].exact_test_hits, entries[second].exact_test_hits) << pair;
    }
  }
}

// The portable verdicts' table beside the program's: each entry of its own
// target, with that target's geometry, and a kernel of its own.
TEST(LaneKernelTargets, ThePortableFormsEntriesAreTheirTargetsOwn) {
  for (const std::int64_t target : kernel_targets_this_processor_runs()) {
    const std::optional<target_kernels> own = kernels_for_target(target);
    const std::optional<target_kernels> portable = portable_verdict_kernels_for_target(target);
    ASSERT_TRUE(own.has_value() && portable.has_value()) << hwy::TargetName(target);
    EXPECT_EQ(portable->compiled_for, target) << hwy::TargetName(target);
    EXPECT_NE(portable->count_runs_hits, nullptr) << hwy::TargetName(target);
    EXPECT_NE(portable->count_runs_hits, own->count_runs_hits) << hwy::TargetName(target);
    EXPECT_EQ(portable->geometry.lanes_per_round, own->geometry.lanes_per_round);
    EXPECT_EQ(portable->geometry.rounds_per_block, own->geometry.rounds_per_block);
    EXPECT_EQ(portable->geometry.batch_capacity, own->geometry.batch_capacity);
  }
  EXPECT_FALSE(portable_verdict_kernels_for_target(HWY_AVX3_DL).has_value());
}

// The entries of targets this processor cannot run are not called, but
// their places in the table are still each target's own.
TEST(LaneKernelTargets, EveryCompiledTargetHasAnEntryOfItsOwn) {
  const std::vector<std::int64_t> compiled = kernel_targets_compiled();
  ASSERT_FALSE(compiled.empty());
  for (std::size_t first = 0; first < compiled.size(); ++first) {
    EXPECT_TRUE(kernel_compiled_for(compiled[first])) << hwy::TargetName(compiled[first]);
    EXPECT_NE(kernels_entry_for_target(compiled[first]), nullptr)
        << hwy::TargetName(compiled[first]);
    for (std::size_t second = first + 1; second < compiled.size(); ++second) {
      EXPECT_NE(kernels_entry_for_target(compiled[first]),
                kernels_entry_for_target(compiled[second]))
          << hwy::TargetName(compiled[first]) << " and " << hwy::TargetName(compiled[second]);
    }
  }
  for (const std::int64_t target : kernel_targets_this_processor_runs()) {
    EXPECT_TRUE(kernel_compiled_for(target)) << hwy::TargetName(target);
  }
}

// Chunks of short streams come in groups of common_lanes_per_round or of
// most_lanes_per_round streams, which must fill whole rounds of the kernels'
// lanes: the common group on every target whose round is no longer.
TEST(LaneKernelTargets, GroupsOfStreamsFillWholeRounds) {
  for (const std::int64_t target : kernel_targets_this_processor_runs()) {
    const std::optional<target_kernels> kernels = kernels_for_target(target);
    ASSERT_TRUE(kernels.has_value()) << hwy::TargetName(target);
    const std::size_t lanes = kernels->geometry.lanes_per_round;
    ASSERT_GE(lanes, 1U) << hwy::TargetName(target);
    EXPECT_EQ(most_lanes_per_round % lanes, 0U) << hwy::TargetName(target) << ": " << lanes;
    if (lanes <= common_lanes_per_round) {
      EXPECT_EQ(common_lanes_per_round % lanes, 0U) << hwy::TargetName(target) << ": " << lanes;
    }
  }
}

// The targets each Highway release compiles by default, by architecture, as
// Debian ships them (1.0.x in Debian 12, 1.2.x in Debian 13) and as the
// README, the man page and docs/design.md list them.  Its portable fallback
// is SCALAR or EMU128 as Highway judges the compiler (1.0 takes SCALAR with
// g++ 12, EMU128 with clang), one entry here.
struct release_targets {
  int major;
  int minor;
  std::string_view architecture;
  std::set<std::string> names;
};

std::string_view this_architecture() {
#if HWY_ARCH_X86_64
  return "x86-64";
#elif HWY_ARCH_ARM_A64
  return "aarch64";
#elif HWY_ARCH_S390X
  return "s390x";
#else
  return "other";
#endif
}

TEST(LaneKernelTargets, HoldsTheTargetsOfItsHighwayRelease) {
  const std::string fallback = "SCALAR or EMU128";
  const std::vector<release_targets> releases{
      {1, 0, "x86-64", {fallback, "SSSE3", "SSE4", "AVX2", "AVX3"}},
      {1, 2, "x86-64", {"SSE2", "SSSE3", "SSE4", "AVX2", "AVX3", "AVX3_ZEN4", "AVX3_SPR"}},
      {1, 0, "aarch64", {"NEON", "SVE", "SVE2", "SVE_256", "SVE2_128"}},
      {1,
       2,
       "aarch64",
       {"NEON_WITHOUT_AES", "NEON", "NEON_BF16", "SVE", "SVE2", "SVE_256", "SVE2_128"}},
      {1, 0, "s390x", {fallback}},
      {1, 2, "s390x", {fallback}},
  };
  const auto release = std::ranges::find_if(releases, [](const release_targets& row) {
    return row.major == HWY_MAJOR && row.minor == HWY_MINOR &&
           row.architecture == this_architecture();
  });
#ifdef HWY_COMPILE_ONLY_STATIC
  GTEST_SKIP() << "a build for the baseline target alone";
#endif
  if (release == releases.end()) {
    GTEST_SKIP() << "no list for Highway " << HWY_MAJOR << "." << HWY_MINOR << " on "
                 << this_architecture();
  }
  std::set<std::string> compiled;
  for (const std::int64_t target : kernel_targets_compiled()) {
    const bool portable = target == HWY_SCALAR || target == HWY_EMU128;
    compiled.insert(portable ? fallback : hwy::TargetName(target));
  }
  EXPECT_EQ(compiled, release->names);
}

TEST(LaneKernelTargets, ATargetThisBuildDoesNotHoldHasNoEntry) {
  EXPECT_FALSE(kernel_compiled_for(HWY_AVX3_DL));  // not built by default
  EXPECT_EQ(kernels_entry_for_target(HWY_AVX3_DL), nullptr);
  EXPECT_FALSE(kernels_for_target(HWY_AVX3_DL).has_value());
  for (const std::int64_t not_one_target :
       {std::int64_t{0}, std::int64_t{-1}, std::int64_t{HWY_AVX2 | HWY_SSE4}}) {
    EXPECT_FALSE(kernel_compiled_for(not_one_target)) << not_one_target;
    EXPECT_EQ(kernels_entry_for_target(not_one_target), nullptr) << not_one_target;
  }
}

}  // namespace
}  // namespace quorvane
