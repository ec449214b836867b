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

struct team_case {
  std::int32_t npoints;
  std::int32_t team;
};

// Teams of one, more threads than samples, remainders and none, the 40-
// and 64-thread teams whose seeds wrap past 2^32, and teams at and past the
// bound of runtime threads: every thread number drawing, only some, the
// largest team.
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
    team_case{20000, 1024},
    team_case{20000, 1025},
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
    count_hits(tally, c.team, GetParam());
    EXPECT_EQ(tally.npoints, c.npoints);
    EXPECT_EQ(tally.hits, reference::run_hits(c.npoints, c.team))
        << c.npoints << " samples on " << c.team << " threads";
  }
}

// Counts that run on several runtime threads, which share each thread
// number's stream chunk by chunk: long streams, and streams of a few points.
TEST_P(HitCounter, StreamsSharedAmongRuntimeThreadsMatchTheIndependentModel) {
  if (std::getenv("QUORVANE_TESTS_UNDER_EMULATION") != nullptr) {
    GTEST_SKIP() << "tens of millions of samples on every path take minutes under an emulator";
  }
  constexpr std::int32_t two_threads_worth = 2 * points_per_runtime_thread;
  for (const team_case c :
       {team_case{two_threads_worth + 1, 3}, team_case{two_threads_worth + 5, 4000000},
        team_case{two_threads_worth + 3, two_threads_worth + 3}}) {
    sample_tally tally{c.npoints, 0};
    count_hits(tally, c.team, GetParam());
    EXPECT_EQ(tally.hits, reference::run_hits(c.npoints, c.team))
        << c.npoints << " samples on " << c.team << " threads";
  }
}

TEST_P(HitCounter, SameArgumentsSameHits) {
  sample_tally first{300007, 0};
  sample_tally second{300007, 0};
  count_hits(first, 6, GetParam());
  count_hits(second, 6, GetParam());
  EXPECT_EQ(first.hits, second.hits);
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
        count_hits(tally, 8, GetParam());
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
    count_hits(tally, 3, GetParam());
    hits_in_nested_regions.at(static_cast<std::size_t>(omp_get_thread_num())) = tally.hits;
  }
  omp_set_max_active_levels(saved_levels);
  for (const std::int32_t hits : hits_in_nested_regions) {
    EXPECT_EQ(hits, reference::run_hits(30001, 3));
  }
}

// With dynamic adjustment on, the runtime would size the team by the
// machine's load; the count must not, and the caller's setting survives.
TEST_P(HitCounter, DynamicAdjustmentNeverShrinksTheTeam) {
  const int saved_dynamic = omp_get_dynamic();
  omp_set_dynamic(1);
  sample_tally tally{200003, 0};
  count_hits(tally, 64, GetParam());
  const int dynamic_after = omp_get_dynamic();
  omp_set_dynamic(saved_dynamic);
  EXPECT_EQ(tally.hits, reference::run_hits(200003, 64));
  EXPECT_NE(dynamic_after, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryRunnablePath, HitCounter, testing::ValuesIn(runnable_paths()),
                         path_label);

struct runtime_threads_case {
  std::int32_t npoints;
  std::int32_t team;
  std::int32_t processors;
  std::int32_t threads;
};

// A run uses no more runtime threads than its team, its processors, or one
// per points_per_runtime_thread samples, and always one; the largest count
// on the most processors stays within the bound.
TEST(RuntimeThreads, NeverMoreThanTheWorkCanUse) {
  constexpr std::int32_t per_thread = points_per_runtime_thread;
  static_assert(runtime_thread_bound >= 1024);
  constexpr std::array cases{
      runtime_threads_case{10, 4, 15, 1},
      runtime_threads_case{per_thread - 1, 4, 15, 1},
      runtime_threads_case{per_thread, 4, 15, 1},
      runtime_threads_case{2 * per_thread, 4, 15, 2},
      runtime_threads_case{3 * per_thread - 1, 4, 15, 2},
      runtime_threads_case{100 * per_thread, 4, 15, 4},
      runtime_threads_case{100 * per_thread, 64, 15, 15},
      runtime_threads_case{100 * per_thread, 64, 1, 1},
      runtime_threads_case{100 * per_thread, 2147483647, 2, 2},
      runtime_threads_case{2147483647, 15, 15, 15},
      runtime_threads_case{2147483647, 2147483647, 15, 15},
      runtime_threads_case{2147483647, 2147483647, 5000, 2147483647 / per_thread},
      runtime_threads_case{7, 2147483647, 15, 1},
      runtime_threads_case{0, 5000, 15, 1},
      runtime_threads_case{-2147483647 - 1, 2147483647, 15, 1},
  };
  EXPECT_LE(runtime_threads_for(2147483647, 2147483647, 2147483647), runtime_thread_bound);
  for (const runtime_threads_case c : cases) {
    EXPECT_EQ(runtime_threads_for(c.npoints, c.team, c.processors), c.threads)
        << c.npoints << " samples on " << c.team << " threads, " << c.processors << " processors";
  }
}

struct granted_case {
  std::int32_t planned_team;
  std::int32_t asked;
  std::int32_t granted;
  std::int32_t team;
};

// Only a grant below the request shows a cap the plan did not foresee; a
// team past the bound is asked for the bound and keeps its size.
TEST(EffectiveTeam, FollowsTheRuntimeOnlyBelowTheRequest) {
  constexpr std::array cases{
      granted_case{8, 8, 8, 8},
      granted_case{8, 8, 3, 3},
      granted_case{5000, 1024, 1024, 5000},
      granted_case{5000, 1024, 700, 700},
      granted_case{2147483647, 7, 7, 2147483647},
      granted_case{1, 1, 1, 1},
  };
  for (const granted_case c : cases) {
    EXPECT_EQ(effective_team(c.planned_team, c.asked, c.granted), c.team)
        << c.granted << " of " << c.asked << " granted for a team of " << c.planned_team;
  }
}

TEST(HitCounter, DefaultPathMatchesTheIndependentModel) {
  sample_tally tally{1000003, 0};
  count_hits(tally, 5);
  EXPECT_EQ(tally.hits, reference::run_hits(1000003, 5));
}

}  // namespace
}  // namespace quorvane
