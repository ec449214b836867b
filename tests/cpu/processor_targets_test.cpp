#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <bitset>
#include <cstdint>

#include "cpu/processor_targets.hpp"

namespace quorvane {
namespace {

// Highway's own detection, in its library, is the independent answer.  A
// Dispatch test, so that the runs under each emulated processor model, which
// pick the dispatch tests, compare the two on each.
TEST(Dispatch, FindsTheTargetsHighwaysLibraryFinds) {
  const std::int64_t highways = hwy::SupportedTargets();
  const std::int64_t ours = targets_of_this_processor();
  EXPECT_EQ(std::bitset<64>(static_cast<std::uint64_t>(ours)),
            std::bitset<64>(static_cast<std::uint64_t>(highways)))
      << "bits are Highway's target bits (hwy/detect_targets.h)";
}

}  // namespace
}  // namespace quorvane
