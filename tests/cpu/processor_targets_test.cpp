#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <bitset>
#include <cstdint>

#include "cpu/processor_targets.hpp"

namespace quorvane {
namespace {

// What every processor runs, found without asking it.
constexpr std::int64_t always_runnable = HWY_STATIC_TARGET | HWY_EMU128 | HWY_SCALAR;

// Highway's own detection, in its library, is the independent answer, among
// the targets this build holds and those every processor runs.  A Dispatch
// test, so that the runs under each emulated processor model, which pick the
// dispatch tests, compare the two on each.
TEST(Dispatch, FindsTheTargetsHighwaysLibraryFinds) {
  constexpr std::int64_t compared = HWY_TARGETS | always_runnable;
  const std::int64_t highways = hwy::SupportedTargets() & compared;
  const std::int64_t ours = targets_of_this_processor() & compared;
  EXPECT_EQ(std::bitset<64>(static_cast<std::uint64_t>(ours)),
            std::bitset<64>(static_cast<std::uint64_t>(highways)))
      << "bits are Highway's target bits (hwy/detect_targets.h)";
}

// The detection carries only what the program uses: no target this build
// does not hold, but for those every processor runs.
TEST(Dispatch, FindsNoTargetThisBuildDoesNotHold) {
  const std::int64_t unheld = targets_of_this_processor() & ~(HWY_TARGETS | always_runnable);
  EXPECT_EQ(std::bitset<64>(static_cast<std::uint64_t>(unheld)), std::bitset<64>{})
      << "bits are Highway's target bits (hwy/detect_targets.h)";
}

}  // namespace
}  // namespace quorvane
