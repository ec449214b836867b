#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "sampler_path.hpp"

namespace quorvane {
namespace {

TEST(SamplerPath, KernelPathsAreHighwayTargetsThisProcessorRunsFastestFirst) {
  const std::vector<sampler_path> kernels = kernel_paths();
  for (std::size_t i = 0; i < kernels.size(); ++i) {
    EXPECT_TRUE(processor_runs(kernels[i])) << kernels[i];
    EXPECT_EQ(path_name(kernels[i]), hwy::TargetName(kernels[i].target));
    if (i > 0) {  // Highway numbers better targets with lower bits
      EXPECT_LT(kernels[i - 1].target, kernels[i].target);
    }
  }
  // The build's baseline target is the slowest and runs wherever the build does.
  EXPECT_EQ(kernels.back(), sampler_path{HWY_STATIC_TARGET});
  EXPECT_EQ(path_name(sampler_path::literal), "literal");
  EXPECT_TRUE(processor_runs(sampler_path::literal));
}

TEST(SamplerPath, APathThisBuildDoesNotHoldIsNotRunnable) {
  EXPECT_FALSE(processor_runs(sampler_path{HWY_AVX3_DL}));  // not built by default
  EXPECT_FALSE(processor_runs(sampler_path{HWY_AVX2 | HWY_SSE4}));
  EXPECT_FALSE(processor_runs(sampler_path{-1}));
}

int rand_r_other_constants(unsigned int* state) {
  *state = *state * 69069U + 1U;
  return static_cast<int>(*state >> 1U);
}

TEST(SelfCheck, AFailedCheckFallsBackToTheLiteralLoop) {
  EXPECT_EQ(choose_sampler_path(rand_r_other_constants), sampler_path::literal);
  EXPECT_EQ(fastest_path(false), sampler_path::literal);
  const sampler_path verified = choose_sampler_path(rand_r);
  EXPECT_NE(verified, sampler_path::literal);
  EXPECT_TRUE(processor_runs(verified));
}

}  // namespace
}  // namespace quorvane
