#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "path_choice.hpp"
#include "sampler_path.hpp"

namespace quorvane {
namespace {

TEST(PathChoice, KernelPathsAreHighwayTargetsThisProcessorRunsFastestFirst) {
  const std::vector<sampler_path> kernels = kernel_paths();
  for (std::size_t i = 0; i < kernels.size(); ++i) {
    EXPECT_TRUE(processor_runs(kernels[i])) << kernels[i];
    if (i > 0) {  // Highway numbers better targets with lower bits
      EXPECT_LT(kernels[i - 1].target, kernels[i].target);
    }
  }
  // The build's baseline target is the slowest and runs wherever the build does.
  EXPECT_EQ(kernels.back(), sampler_path{HWY_STATIC_TARGET});
  EXPECT_TRUE(processor_runs(sampler_path::plain_loop));
}

TEST(PathChoice, APathThisBuildDoesNotHoldIsNotRunnable) {
  EXPECT_FALSE(processor_runs(sampler_path{HWY_AVX3_DL}));  // not built by default
  EXPECT_FALSE(processor_runs(sampler_path{HWY_AVX2 | HWY_SSE4}));
  EXPECT_FALSE(processor_runs(sampler_path{-1}));
}

int rand_r_other_constants(unsigned int* state) {
  *state = *state * 69069U + 1U;
  return static_cast<int>(*state >> 1U);
}

TEST(PathChoice, AFailedCheckFallsBackToThePlainLoop) {
  EXPECT_EQ(choose_sampler_path(rand_r_other_constants), sampler_path::plain_loop);
  EXPECT_EQ(fastest_path(false), sampler_path::plain_loop);
  const sampler_path verified = choose_sampler_path(rand_r);
  EXPECT_NE(verified, sampler_path::plain_loop);
  EXPECT_TRUE(processor_runs(verified));
}

// Counts how often the run consults the C library's generator: the check of
// the generator and the kernels' check begin with it.
int generator_calls = 0;
int counted_rand_r(unsigned int* state) {
  ++generator_calls;
  return rand_r(state);
}

// A run draws in lanes once either a stream or the number of streams fills a
// round's lanes; below both, it takes the plain loop unchecked.
TEST(PathChoice, ARunTooShortForTheFastestKernelSkipsTheChecks) {
  const std::int32_t lanes = lanes_of_fastest_kernel();
  if (kernel_paths().empty()) {
    EXPECT_EQ(lanes, 2147483647);
    GTEST_SKIP() << "this build holds no kernel this processor runs";
  }
  struct run_case {
    std::int32_t npoints;
    std::int32_t team;
    bool in_lanes;
  };
  const std::array cases{
      run_case{0, 1, false},
      run_case{lanes - 1, 1, false},           // one stream a point short of a round
      run_case{lanes - 1, 2147483647, false},  // one point short of a round of streams
      run_case{2 * (lanes - 1), 2, false},     // two streams, each a point short
      run_case{lanes, 1, true},
      run_case{lanes, 2147483647, true},  // a round of one-point streams
      run_case{2 * lanes - 2, lanes - 1, false},
      run_case{2 * lanes, lanes, true},
  };
  const sampler_path checked = choose_sampler_path(rand_r);
  for (const run_case c : cases) {
    generator_calls = 0;
    const sampler_path path = path_for_run(c.npoints, c.team, counted_rand_r);
    EXPECT_EQ(path, c.in_lanes ? checked : sampler_path::plain_loop)
        << c.npoints << " on " << c.team;
    EXPECT_EQ(generator_calls > 0, c.in_lanes) << c.npoints << " on " << c.team;
  }
}

}  // namespace
}  // namespace quorvane
