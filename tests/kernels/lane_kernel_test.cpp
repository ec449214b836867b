#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "kernels/lane_kernels.hpp"
#include "path_counting.hpp"
#include "paths_under_test.hpp"
#include "quarter_circle.hpp"
#include "reference_model.hpp"
#include "sampler_path.hpp"

namespace quorvane {
namespace {

class LaneKernel : public testing::TestWithParam<sampler_path> {};

// With both limits at one value the coarse test decides every point alone:
// a hit exactly when R, from the top 11 bits of the point's two rand_r
// values, is at most that value.  So the count shows the coarse radius each
// kernel computes, point by point, against one computed here from the values.
std::int32_t points_with_coarse_radius_at_most(unsigned int state, std::int32_t points,
                                               std::int32_t limit) {
  std::int32_t count = 0;
  for (std::int32_t drawn = 0; drawn < points; ++drawn) {
    const auto x_top = static_cast<std::uint32_t>(rand_r(&state)) >> 20U;
    const auto y_top = static_cast<std::uint32_t>(rand_r(&state)) >> 20U;
    const std::uint32_t radius = (x_top * x_top >> 8U) + (y_top * y_top >> 8U);
    count += radius <= static_cast<std::uint32_t>(limit) ? 1 : 0;
  }
  return count;
}

// Rows of streams, each counted from every start at every length, by every
// form a path counts in, against the plain loop.  Bands whose outside
// limit lies at or below the inside one leave no point near: there the coarse
// test alone decides, on whole rounds, and the count is the points whose
// coarse radius is at most the inside limit.
struct stream_row {
  const char* what;
  near_circle_band band;
  std::vector<std::uint32_t> starts;
  std::vector<std::int32_t> lengths;
};

constexpr std::uint32_t seed_of_thread(std::uint32_t thread) { return thread * 123456789U; }

std::vector<std::uint32_t> seeds_of_threads_below(std::uint32_t team) {
  std::vector<std::uint32_t> seeds;
  seeds.reserve(team);
  for (std::uint32_t thread = 0; thread < team; ++thread) {
    seeds.push_back(seed_of_thread(thread));
  }
  return seeds;
}

std::vector<stream_row> stream_rows() {
  // Threads 0, 1, 35 (seed wrapped past 2^32), 36 and 63, an arbitrary state
  // and the all-ones state.
  const std::vector<std::uint32_t> starts{0U,          123456789U,  26020319U,  149477108U,
                                          3482810411U, 3493320483U, 0xFFFFFFFFU};
  const std::vector<std::uint32_t> two_starts{26020319U, 0xFFFFFFFFU};
  // Counts below, at and around a round's lanes (one on the scalar target,
  // 32 on SSSE3, SSE4 and NEON, 64 on AVX2 and AVX-512), and long enough to
  // cross many rounds.
  const std::vector<std::int32_t> lengths{-7, 0,  1,  3,  4,   5,   15,  16,  17,   31,   32,
                                          33, 63, 64, 65, 127, 128, 129, 257, 1000, 4099, 100003};
  const std::vector<std::int32_t> few_lengths{33, 65, 129, 4099, 50000};
  const std::vector<std::int32_t> whole_rounds{4096, 1 << 17};
  return {
      {"proven band", proven_band, starts, lengths},
      // Real streams seldom come near enough the circle to need the exact
      // test, so these bands send many points, or all, to it.
      {"about half of the points near", near_circle_band{11718, 19531}, two_starts, few_lengths},
      {"no sure misses", near_circle_band{16359, 2147483647}, two_starts, few_lengths},
      {"every point near", near_circle_band{-1, 2147483647}, two_starts, few_lengths},
      {"limits at one value", near_circle_band{16370, 16370}, two_starts, whole_rounds},
      {"outside limit below the inside one", near_circle_band{16383, 9000}, two_starts,
       whole_rounds},
      // The quotas of teams of 40 and 64 threads drawing 200003 samples, on
      // those threads' seeds, and a team of one.
      {"teams' quotas", proven_band, seeds_of_threads_below(64), {3125, 3126, 5000, 5001}},
      {"a team of one", proven_band, {seed_of_thread(0)}, {200003}},
  };
}

// The ways a path counts: through the path (a target's own verdict form), and
// for a kernel also in Highway's portable form, which its own may shortcut.
struct counting_form {
  const char* name;
  bool portable;
};

std::vector<counting_form> counting_forms(sampler_path path) {
  if (path == sampler_path::plain_loop) {
    return {{"plain loop", false}};
  }
  return {{"own form", false}, {"portable form", true}};
}

TEST_P(LaneKernel, CountsTheSameHitsAsTheReferenceLoop) {
  for (const counting_form form : counting_forms(GetParam())) {
    const lane_kernel portable =
        form.portable ? portable_kernel_for_target(GetParam().target) : nullptr;
    ASSERT_TRUE(!form.portable || portable != nullptr);
    for (const stream_row& row : stream_rows()) {
      const bool coarse_only = row.band.outside_above <= row.band.inside_at_most;
      if (coarse_only && GetParam() == sampler_path::plain_loop) {
        continue;  // the plain loop has no coarse test
      }
      for (const std::uint32_t start : row.starts) {
        for (const std::int32_t points : row.lengths) {
          const std::int32_t expected =
              coarse_only
                  ? points_with_coarse_radius_at_most(start, points, row.band.inside_at_most)
                  : reference::stream_hits(start, std::max(points, 0));
          const std::int32_t counted = form.portable
                                           ? portable(start, points, row.band)
                                           : count_stream_hits(GetParam(), start, points, row.band);
          EXPECT_EQ(counted, expected) << form.name << ", " << row.what << ", state " << start
                                       << ", " << points << " points";
        }
      }
    }
  }
}

TEST_P(LaneKernel, TheCoarseTestAloneCountsPointsByTheirCoarseRadius) {
  if (GetParam() == sampler_path::plain_loop) {
    GTEST_SKIP() << "the plain loop has no coarse test";
  }
  // The limits of the proven band, the radius of (1, 1), and the circle's
  // own cells between them, where the coarse test would have to be exact.
  for (const std::int32_t limit : {0, 9000, 16359, 16360, 16370, 16383, 32736}) {
    for (const std::uint32_t start : {0U, 3482810411U}) {
      // Whole rounds for every lane count, so no point falls to the exact tail loop.
      const std::int32_t points = 1 << 17;
      EXPECT_EQ(count_stream_hits(GetParam(), start, points, near_circle_band{limit, limit}),
                points_with_coarse_radius_at_most(start, points, limit))
          << "limit " << limit << ", state " << start;
    }
  }
}

// With the coarse test alone deciding (limit 0: almost every point a miss),
// a stream drawn in lanes counts otherwise than the exact plain loop, so
// the counts show where the kernel starts to use its lanes.
TEST_P(LaneKernel, DrawsInLanesFromTheShortestStreamItNames) {
  if (GetParam() == sampler_path::plain_loop) {
    GTEST_SKIP() << "the plain loop has no lanes";
  }
  const std::int32_t shortest = shortest_stream_in_lanes(GetParam().target);
  ASSERT_GE(shortest, 1);
  const near_circle_band coarse_only{0, 0};
  for (const std::uint32_t start : {0U, 3482810411U}) {
    EXPECT_EQ(count_stream_hits(GetParam(), start, shortest - 1, coarse_only),
              reference::stream_hits(start, shortest - 1))
        << "state " << start << ", one point short of a round";
    EXPECT_EQ(count_stream_hits(GetParam(), start, shortest, coarse_only),
              points_with_coarse_radius_at_most(start, shortest, 0))
        << "state " << start << ", one round";
  }
}

// Runs of equal streams, counted in one call, against the plain loop on
// each stream in turn: one-point streams (a round's lanes then hold one
// point of many streams), streams shorter and longer than the number of
// lane groups (a lane a stream), numbers of streams that leave fewer than a
// round's lanes over, counts of rounds past a block (20000 streams of one
// point: 313 rounds of 64 lanes), strides of the team's seeds, another
// and none (one stream many times), and runs of nothing.
struct run_shape {
  std::int32_t streams;
  std::int32_t points;
};

constexpr std::array<run_shape, 18> run_shapes{{{1, 1},
                                                {63, 1},
                                                {64, 1},
                                                {65, 1},
                                                {1000, 1},
                                                {20000, 1},
                                                {2049, 2},
                                                {4096, 31},
                                                {4095, 33},
                                                {200, 5},
                                                {64, 100},
                                                {130, 300},
                                                {300, 17},
                                                {3, 7000},
                                                {7, 63},
                                                {0, 5},
                                                {5, 0},
                                                {4, -3}}};

std::int32_t reference_runs_hits(std::span<const segment_run> runs) {
  std::int32_t hits = 0;
  for (const segment_run run : runs) {
    for (std::int32_t stream = 0; stream < run.streams; ++stream) {
      const auto start = static_cast<unsigned int>(
          run.first_state + static_cast<std::uint32_t>(stream) * run.state_stride);
      hits += reference::stream_hits(start, run.points < 0 ? 0 : run.points);
    }
  }
  return hits;
}

TEST_P(LaneKernel, CountsRunsOfStreamsAsTheReferenceLoopDoesEachStream) {
  const std::array bands{proven_band, near_circle_band{11718, 19531},
                         near_circle_band{-1, 2147483647}};
  for (const near_circle_band band : bands) {
    for (const std::uint32_t stride : {123456789U, 0x9E3779B9U, 0U}) {
      for (const run_shape shape : run_shapes) {
        const std::array runs{segment_run{26020319U, stride, shape.streams, shape.points}};
        EXPECT_EQ(count_runs_hits(GetParam(), runs, band), reference_runs_hits(runs))
            << shape.streams << " streams of " << shape.points << ", stride " << stride << ", band "
            << band.inside_at_most << ".." << band.outside_above;
      }
    }
  }
}

// A chunk's runs differ in length and come in one call; each target's
// portable verdict form counts them too.
TEST_P(LaneKernel, CountsMixedRunsInOneCallInBothVerdictForms) {
  const std::array runs{
      segment_run{3482810411U, 0U, 1, 4099}, segment_run{123456789U * 40U, 123456789U, 4095, 32},
      segment_run{123456789U * 4135U, 123456789U, 70, 31}, segment_run{0xFFFFFFFFU, 0U, 1, 20}};
  const std::int32_t expected = reference_runs_hits(runs);
  EXPECT_EQ(count_runs_hits(GetParam(), runs), expected);
  if (GetParam() == sampler_path::plain_loop) {
    return;
  }
  for (const bool portable : {false, true}) {
    const runs_kernel kernel = portable ? portable_runs_kernel_for_target(GetParam().target)
                                        : runs_kernel_for_target(GetParam().target);
    ASSERT_NE(kernel, nullptr);
    for (const near_circle_band band : {proven_band, near_circle_band{-1, 2147483647}}) {
      EXPECT_EQ(kernel(runs, band), expected)
          << (portable ? "portable form" : "own form") << ", band " << band.inside_at_most;
    }
  }
}

// The kernels decide their near points together, a vector at a time, with
// the integers; here each point is decided by rand_r and doubles.  Points are
// given by the state before them, as a thread's stream would start; half of
// them are picked within 0.1 % of the circle, where the decision is close.
TEST_P(LaneKernel, DecidesManyPointsAtOnceAsTheReferenceDoes) {
  if (GetParam() == sampler_path::plain_loop) {
    GTEST_SKIP() << "the plain loop decides each point as it draws it";
  }
  std::vector<std::uint32_t> x_first_states;
  // First the points nearest the circle of all 2^32 states', inside and
  // outside it (tools/near_circle_search.cpp lists other states of the same
  // points: a point depends on a state's 27 low bits only): a value assembled
  // with a wrong bit as low as bit 5 turns them.
  for (const std::uint32_t before : {2205886684U, 2206062277U}) {
    x_first_states.push_back(before * 1103515245U + 12345U);
  }
  std::uint32_t pick = 2463534242U;
  while (x_first_states.size() < 1003) {
    pick ^= pick << 13U;  // xorshift32: any spread of states will do
    pick ^= pick >> 17U;
    pick ^= pick << 5U;
    unsigned int state = pick;
    const double x = static_cast<double>(rand_r(&state)) / 2147483647.0;
    const double y = static_cast<double>(rand_r(&state)) / 2147483647.0;
    const bool close = std::abs(x * x + y * y - 1.0) < 1e-3;
    if (!close && x_first_states.size() % 2 == 1) {
      continue;
    }
    x_first_states.push_back(pick * 1103515245U + 12345U);  // the first step of rand_r
  }
  const exact_test_kernel decide = exact_test_for_target(GetParam().target);
  ASSERT_NE(decide, nullptr);
  // The margin the kernels use, none, and one so wide that every vector is
  // decided point by point.
  for (const std::int64_t margin : {rounding_margin, std::int64_t{0}, max_value_squared}) {
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{17}, x_first_states.size()}) {
      const std::span points(x_first_states.data(), count);
      std::int32_t hits_among = 0;
      for (const std::uint32_t x_first : points) {
        unsigned int state = (x_first - 12345U) * 4005161829U;  // 4005161829 inverts 1103515245
        const double x = static_cast<double>(rand_r(&state)) / 2147483647.0;
        const double y = static_cast<double>(rand_r(&state)) / 2147483647.0;
        hits_among += x * x + y * y <= 1.0 ? 1 : 0;
      }
      EXPECT_EQ(decide(points, margin), hits_among) << count << " points, margin " << margin;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRunnablePath, LaneKernel, testing::ValuesIn(runnable_paths()),
                         path_label);

}  // namespace
}  // namespace quorvane
