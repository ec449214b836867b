#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cstdint>

#include "hit_counter.hpp"
#include "paths_under_test.hpp"
#include "reference_model.hpp"

namespace quorvane {
namespace {

class HitCounter : public testing::TestWithParam<sampler_path> {};

struct team_case {
  std::int32_t npoints;
  std::int32_t team;
};

// Teams of one, more threads than samples, remainders and none, and the
// 40- and 64-thread teams whose seeds wrap past 2^32.
constexpr std::array team_cases{
    team_case{1, 1},       team_case{100000, 1},  team_case{10, 4},
    team_case{3, 4},       team_case{7, 3},       team_case{999, 1000},
    team_case{100, 150},   team_case{100003, 40}, team_case{99999, 40},
    team_case{100000, 64}, team_case{100037, 64}, team_case{12345, 7},
    team_case{0, 4},       team_case{-10, 3},     team_case{-2147483647 - 1, 2},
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

TEST_P(HitCounter, SameArgumentsSameHits) {
  sample_tally first{300007, 0};
  sample_tally second{300007, 0};
  count_hits(first, 6, GetParam());
  count_hits(second, 6, GetParam());
  EXPECT_EQ(first.hits, second.hits);
}

// Inside an active region with nesting off, the runtime grants a team of one
// however many threads are asked for: the share must follow the team that
// runs, so every sample is still drawn, from thread 0's stream alone.
TEST_P(HitCounter, SharesOutAmongTheThreadsThatActuallyRun) {
  const int saved_levels = omp_get_max_active_levels();
  omp_set_max_active_levels(1);
  std::int32_t hits_in_nested_region = -1;
#pragma omp parallel num_threads(2) default(none) shared(hits_in_nested_region)
  {
#pragma omp single
    {
      sample_tally tally{50001, 0};
      count_hits(tally, 8, GetParam());
      hits_in_nested_region = tally.hits;
    }
  }
  omp_set_max_active_levels(saved_levels);
  EXPECT_EQ(hits_in_nested_region, reference::run_hits(50001, 1));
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
