#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kernels/kernel_self_check.hpp"
#include "kernels/lane_kernels.hpp"
#include "sampler_path.hpp"
#include "team_split.hpp"

namespace quorvane {
namespace {

// Stand-ins for three kernels; the fakes below count with the literal loop
// and break only the path named here, so no test depends on the processor.
constexpr std::array<sampler_path, 3> candidates{sampler_path{HWY_AVX3}, sampler_path{HWY_AVX2},
                                                 sampler_path{HWY_SSE4}};
sampler_path faulty_path = sampler_path::literal;

std::int32_t honest(std::uint32_t state, std::int32_t points) {
  return count_stream_hits(sampler_path::literal, state, points);
}

std::int32_t off_by_one(sampler_path path, std::uint32_t state, std::int32_t points,
                        near_circle_band /*band*/) {
  return honest(state, points) + (path == faulty_path ? 1 : 0);
}

// Right on every real stream; wrong only when the exact test decides every point.
std::int32_t wrong_when_all_points_are_exact(sampler_path path, std::uint32_t state,
                                             std::int32_t points, near_circle_band band) {
  const bool all_exact = band.inside_at_most < 0 && band.outside_above == 2147483647;
  return honest(state, points) - (path == faulty_path && all_exact ? 1 : 0);
}

// Right from small seeds; wrong on a stream whose seed wrapped past 2^32.
std::int32_t wrong_past_the_wrap(sampler_path path, std::uint32_t state, std::int32_t points,
                                 near_circle_band /*band*/) {
  return honest(state, points) + (path == faulty_path && state == thread_seed(35) ? 1 : 0);
}

TEST(KernelSelfCheck, RefusesAFaultyKernelAndTakesTheNextBest) {
  for (const stream_counter fake :
       {off_by_one, wrong_when_all_points_are_exact, wrong_past_the_wrap}) {
    faulty_path = candidates[0];
    EXPECT_FALSE(path_agrees_with_literal(candidates[0], fake));
    EXPECT_TRUE(path_agrees_with_literal(candidates[1], fake));
    EXPECT_EQ(first_sound_path(candidates, fake), candidates[1]);
    faulty_path = candidates[1];
    EXPECT_EQ(first_sound_path(candidates, fake), candidates[0]);
  }
  faulty_path = sampler_path::literal;
}

std::int32_t always_wrong(sampler_path /*path*/, std::uint32_t state, std::int32_t points,
                          near_circle_band /*band*/) {
  return honest(state, points) + 1;
}

TEST(KernelSelfCheck, FallsBackToTheLiteralLoopWhenNoKernelPasses) {
  EXPECT_EQ(first_sound_path(candidates, always_wrong), sampler_path::literal);
  EXPECT_EQ(first_sound_path({}, off_by_one), sampler_path::literal);
}

TEST(KernelSelfCheck, EveryKernelOfThisProcessorPassesAndTheFastestIsChosen) {
  const std::vector<sampler_path> kernels = kernel_paths();
  ASSERT_FALSE(kernels.empty());
  for (const sampler_path path : kernels) {
    EXPECT_TRUE(path_agrees_with_literal(path, count_stream_hits)) << path;
  }
  EXPECT_EQ(choose_sampler_path(rand_r), kernels.front());
}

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

// Every kernel gives the same counts, so only this tells a table that runs
// one target's code under another's name from a sound one.
TEST(SamplerPath, EachPathRunsTheCodeOfItsOwnTarget) {
  for (const sampler_path path : kernel_paths()) {
    EXPECT_EQ(target_of_table_entry(path.target), path.target) << path;
  }
  EXPECT_EQ(target_of_table_entry(HWY_AVX3_DL), 0);
}

TEST(SamplerPath, APathThisBuildDoesNotHoldIsNotRunnable) {
  EXPECT_FALSE(processor_runs(sampler_path{HWY_AVX3_DL}));  // not built by default
  EXPECT_FALSE(processor_runs(sampler_path{HWY_AVX2 | HWY_SSE4}));
  EXPECT_FALSE(processor_runs(sampler_path{-1}));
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
