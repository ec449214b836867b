/*
 * Pins how sampling paths are named: path_name() and the stream operator must agree, for the plain
 * loop and for each compiled Highway target.
 */
#include "sampler_path.hpp"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "kernels/lane_kernels.hpp"

namespace quorvane {
namespace {

std::string printed(sampler_path path) {
  std::ostringstream out;
  out << path;
  return out.str();
}

TEST(SamplerPath, ThePlainLoopAndEachTargetGoByTheirNames) {
  EXPECT_EQ(path_name(sampler_path::plain_loop), "plain_loop");
  EXPECT_EQ(printed(sampler_path::plain_loop), "plain_loop");
  // Targets are cast straight to sampler_path, so 0 must stay free for the plain loop.
  EXPECT_EQ(sampler_path::plain_loop, sampler_path{0});
  for (const std::int64_t target : kernel_targets_compiled()) {
    EXPECT_EQ(path_name(sampler_path{target}), hwy::TargetName(target));
    EXPECT_EQ(printed(sampler_path{target}), hwy::TargetName(target));
    EXPECT_NE(sampler_path{target}, sampler_path::plain_loop);
  }
  // A literal, so this name is checked without relying on hwy::TargetName().
  EXPECT_EQ(printed(sampler_path{HWY_SCALAR}), "SCALAR");
}

}  // namespace
}  // namespace quorvane
