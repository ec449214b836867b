#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hit_counter.hpp"
#include "paths_under_test.hpp"

namespace quorvane {
namespace {

struct known_answer {
  std::int32_t npoints;
  std::int32_t team;
  std::int32_t hits;
};

std::vector<known_answer> load_known_answers() {
  std::ifstream table(QUORVANE_KNOWN_ANSWERS);
  std::vector<known_answer> rows;
  std::string line;
  while (std::getline(table, line)) {
    if (line.empty() || line.front() == '#') {
      continue;
    }
    std::istringstream fields(line);
    known_answer row{};
    fields >> row.npoints >> row.team >> row.hits;
    rows.push_back(row);
  }
  return rows;
}

// Small enough for every path, the literal loop and the sanitizers included.
bool is_small(const known_answer& row) { return row.npoints <= 20000000 && row.team <= 1000; }

class KnownAnswers : public testing::TestWithParam<sampler_path> {};

TEST_P(KnownAnswers, SmallRunsOnEveryPath) {
  const std::vector<known_answer> rows = load_known_answers();
  ASSERT_GE(rows.size(), 15U) << "table not found at " << QUORVANE_KNOWN_ANSWERS;
  for (const known_answer& row : rows) {
    if (!is_small(row)) {
      continue;
    }
    sample_tally tally{row.npoints, 0};
    count_hits(tally, row.team, GetParam());
    EXPECT_EQ(tally.hits, row.hits) << row.npoints << " samples on " << row.team << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRunnablePath, KnownAnswers, testing::ValuesIn(runnable_paths()),
                         path_label);

// Up to 2^31 - 1 samples and a team of 30000: the path the program picks.
TEST(KnownAnswersLarge, RunsOnTheChosenPath) {
  for (const known_answer& row : load_known_answers()) {
    if (is_small(row)) {
      continue;
    }
    sample_tally tally{row.npoints, 0};
    count_hits(tally, row.team);
    EXPECT_EQ(tally.hits, row.hits) << row.npoints << " samples on " << row.team << " threads";
  }
}

}  // namespace
}  // namespace quorvane
