#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "hit_counter.hpp"
#include "paths_under_test.hpp"
#include "reference_model.hpp"
#include "team_split.hpp"

namespace quorvane {
namespace {

class HitCounter : public testing::TestWithParam<sampler_path> {};

// Runs of at least two runtime threads' worth of samples on a team of two or
// more get two runtime threads wherever two processors are free; on one
// processor every run is on one, and a test about several has nothing to
// show.  Under an emulator, tens of millions of samples on every path take
// minutes.  The reason such a test cannot run here, or nullptr.
const char* why_several_runtime_threads_cannot_run() {
  if (std::getenv("QUORVANE_TESTS_UNDER_EMULATION") != nullptr) {
    return "tens of millions of samples on every path take minutes under an emulator";
  }
  if (omp_get_num_procs() < 2) {
    return "one processor: every run is on one runtime thread";
  }
  return nullptr;
}

constexpr std::int32_t two_threads_worth = 2 * points_per_runtime_thread;

struct team_case {
  std::int32_t npoints;
  std::int32_t team;
};

// Teams of one, more threads than samples, remainders and none, the 40-
// and 64-thread teams whose seeds wrap past 2^32, and teams of thousands:
// every thread number drawing, only some, the largest team.
constexpr std::array team_cases{
    team_case{1, 1},
    team_case{100000, 1},
    team_case{10, 4},
    team_case{3, 4},
    team_case{7, 3},
    team_case{999, 1000},
    team_case{100, 150},
    team_case{100003, 40},
    team_case{99999, 40},
    team_case{100000, 64},
    team_case{100037, 64},
    team_case{12345, 7},
    team_case{0, 4},
    team_case{-10, 3},
    team_case{-2147483647 - 1, 2},
    team_case{100003, 2500},
    team_case{1500, 3000},
    team_case{0, 5000},
    team_case{-7, 5000},
    team_case{9, 2147483647},
    team_case{4096, 2147483647},
    // Streams cut into many chunks, and a team of short streams.
    team_case{2000003, 3},
    team_case{3000017, 2},
    team_case{2500000, 1000000},
    // Huge teams whose streams are shorter than a round of lanes: of 30 and
    // 31 points, the change between them inside a chunk, of two and one
    // point, and of one point each over several chunks.
    team_case{300000, 9999},
    team_case{262145, 131072},
    team_case{2000000, 2000000},
};

TEST_P(HitCounter, MatchesTheIndependentModel) {
  for (const team_case c : team_cases) {
    sample_tally tally{c.npoints, 0};
    count_hits_reporting_runtime_threads(tally, c.team, GetParam());
    EXPECT_EQ(tally.npoints, c.npoints);
    EXPECT_EQ(tally.hits, reference::run_hits(c.npoints, c.team))
        << c.npoints << " samples on " << c.team << " threads";
  }
}

// Counts that run on several runtime threads, which share each thread
// number's stream chunk by chunk: long streams, and streams of a few points.
TEST_P(HitCounter, StreamsSharedAmongRuntimeThreadsMatchTheIndependentModel) {
  if (const char* reason = why_several_runtime_threads_cannot_run()) {
    GTEST_SKIP() << reason;
  }
  for (const team_case c :
       {team_case{two_threads_worth + 1, 3}, team_case{two_threads_worth + 5, 4000000},
        team_case{two_threads_worth + 3, two_threads_worth + 3}}) {
    sample_tally tally{c.npoints, 0};
    const std::int32_t runtime_threads =
        count_hits_reporting_runtime_threads(tally, c.team, GetParam());
    EXPECT_GE(runtime_threads, 2) << c.npoints << " samples on " << c.team << " threads";
    EXPECT_EQ(tally.hits, reference::run_hits(c.npoints, c.team))
        << c.npoints << " samples on " << c.team << " threads";
  }
}

// Which runtime thread takes which chunk changes from run to run; the hits
// of every run must be the model's all the same.
TEST_P(HitCounter, SameArgumentsSameHitsOnSeveralRuntimeThreads) {
  if (const char* reason = why_several_runtime_threads_cannot_run()) {
    GTEST_SKIP() << reason;
  }
  constexpr std::int32_t npoints = two_threads_worth + 7;
  const std::int32_t expected = reference::run_hits(npoints, 6);
  for (int run = 0; run < 3; ++run) {
    sample_tally tally{npoints, 0};
    EXPECT_GE(count_hits_reporting_runtime_threads(tally, 6, GetParam()), 2) << "run " << run;
    EXPECT_EQ(tally.hits, expected) << "run " << run;
  }
}

// Inside an active region with nesting off, the runtime grants a team of one
// however many threads are asked for: the share must follow the team that
// runs, so every sample is still drawn, from thread 0's stream alone.  A
// small count asks for one runtime thread, whose grant shows no cap, and so
// does a larger one on a single processor.
TEST_P(HitCounter, NestedCallWithNestingOffDrawsEverySampleOnOneThread) {
  const int saved_levels = omp_get_max_active_levels();
  omp_set_max_active_levels(1);
  for (const std::int32_t npoints : {7, 50001, 2000003}) {
    std::int32_t hits_in_nested_region = -1;
#pragma omp parallel num_threads(2) default(none) shared(hits_in_nested_region, npoints)
    {
#pragma omp single
      {
        sample_tally tally{npoints, 0};
        count_hits_reporting_runtime_threads(tally, 8, GetParam());
        hits_in_nested_region = tally.hits;
      }
    }
    EXPECT_EQ(hits_in_nested_region, reference::run_hits(npoints, 1)) << npoints << " samples";
  }
  omp_set_max_active_levels(saved_levels);
}

// Where nesting is allowed, a call from inside a region gets its whole team.
TEST_P(HitCounter, NestedCallGetsItsWholeTeamWhereNestingIsAllowed) {
  const int saved_levels = omp_get_max_active_levels();
  omp_set_max_active_levels(2);
  std::array<std::int32_t, 2> hits_in_nested_regions{-1, -1};
#pragma omp parallel num_threads(2) default(none) shared(hits_in_nested_regions)
  {
    sample_tally tally{30001, 0};
    count_hits_reporting_runtime_threads(tally, 3, GetParam());
    hits_in_nested_regions.at(static_cast<std::size_t>(omp_get_thread_num())) = tally.hits;
  }
  omp_set_max_active_levels(saved_levels);
  for (const std::int32_t hits : hits_in_nested_regions) {
    EXPECT_EQ(hits, reference::run_hits(30001, 3));
  }
}

// With dynamic adjustment on, the runtime would grant fewer runtime threads
// than asked wherever the load leaves fewer processors free, and the team
// would follow the grant; the count must not, and the caller's setting
// survives.
TEST_P(HitCounter, DynamicAdjustmentNeverShrinksTheTeam) {
  if (const char* reason = why_several_runtime_threads_cannot_run()) {
    GTEST_SKIP() << reason;
  }
  constexpr std::int32_t npoints = two_threads_worth + 3;
  const int saved_dynamic = omp_get_dynamic();
  omp_set_dynamic(1);
  sample_tally tally{npoints, 0};
  const std::int32_t runtime_threads = count_hits_reporting_runtime_threads(tally, 64, GetParam());
  const int dynamic_after = omp_get_dynamic();
  omp_set_dynamic(saved_dynamic);
  EXPECT_EQ(runtime_threads, 2);
  EXPECT_EQ(tally.hits, reference::run_hits(npoints, 64));
  EXPECT_NE(dynamic_after, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryRunnablePath, HitCounter, testing::ValuesIn(runnable_paths()),
                         path_label);

TEST(HitCounter, DefaultPathMatchesTheIndependentModel) {
  sample_tally tally{1000003, 0};
  count_hits(tally, 5);
  EXPECT_EQ(tally.hits, reference::run_hits(1000003, 5));
}

}  // namespace
}  // namespace quorvane
