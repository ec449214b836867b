#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstddef>
#include <cstdint>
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

// Counts how often the run consults the C library's generator: the check of
// the generator and the kernels' check begin with it.
int generator_calls = 0;
int counted_rand_r(unsigned int* state) {
  ++generator_calls;
  return rand_r(state);
}

TEST(SamplerPath, ARunTooShortForTheFastestKernelSkipsTheChecks) {
  const std::int32_t shortest = shortest_stream_fastest_kernel_draws();
  if (kernel_paths().empty()) {
    EXPECT_EQ(shortest, 2147483647);
    GTEST_SKIP() << "this build holds no kernel this processor runs";
  }
  generator_calls = 0;
  EXPECT_EQ(path_for_streams_up_to(shortest - 1, counted_rand_r), sampler_path::literal);
  EXPECT_EQ(path_for_streams_up_to(0, counted_rand_r), sampler_path::literal);
  EXPECT_EQ(generator_calls, 0);
  EXPECT_EQ(path_for_streams_up_to(shortest, counted_rand_r), choose_sampler_path(rand_r));
  EXPECT_GT(generator_calls, 0);
}

}  // namespace
}  // namespace quorvane
