#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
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

std::int64_t read_number(const char* path) {
  std::ifstream file(path);
  std::int64_t value = 0;
  file >> value;
  return value;
}

// Threads this machine can still start: the kernel's limits less the threads
// that already run (the fourth field of /proc/loadavg is running/total).
std::int64_t thread_headroom() {
  const std::int64_t limit = std::min(read_number("/proc/sys/kernel/pid_max"),
                                      read_number("/proc/sys/kernel/threads-max"));
  std::ifstream loadavg("/proc/loadavg");
  std::string load1;
  std::string load5;
  std::string load15;
  std::string running_and_total;
  loadavg >> load1 >> load5 >> load15 >> running_and_total;
  const std::int64_t total = std::stoll(running_and_total.substr(running_and_total.find('/') + 1));
  return limit - total;
}

// Up to 2^31 - 1 samples and a team of 30000: the path the program picks.
TEST(KnownAnswersLarge, RunsOnTheChosenPath) {
  if (std::getenv("QUORVANE_TESTS_UNDER_EMULATION") != nullptr) {
    GTEST_SKIP() << "runs of 2^31 - 1 samples take minutes under an emulator";
  }
  for (const known_answer& row : load_known_answers()) {
    if (is_small(row)) {
      continue;
    }
    if (row.team + 1000 > thread_headroom()) {
      // The runtime aborts the process when it cannot start a thread.
      std::cout << "skipping " << row.npoints << " samples on " << row.team
                << " threads: this machine cannot start that many\n";
      continue;
    }
    sample_tally tally{row.npoints, 0};
    count_hits(tally, row.team);
    EXPECT_EQ(tally.hits, row.hits) << row.npoints << " samples on " << row.team << " threads";
  }
}

}  // namespace
}  // namespace quorvane
