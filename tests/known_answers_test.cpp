#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hit_counter.hpp"
#include "known_answer_table.hpp"
#include "paths_under_test.hpp"
#include "reference_model.hpp"

namespace quorvane {
namespace {

constexpr std::int32_t most_samples_of_a_small_row = 20000000;

// Small enough for every path, the plain loop and the sanitizers included.
bool is_small(const known_answer& row) {
  return row.npoints <= most_samples_of_a_small_row && row.team <= 1000;
}

class KnownAnswers : public testing::TestWithParam<sampler_path> {};

TEST_P(KnownAnswers, SmallRunsOnEveryPath) {
  const std::vector<known_answer> rows = read_known_answers(QUORVANE_KNOWN_ANSWERS);
  ASSERT_GE(rows.size(), 15U) << "table not found at " << QUORVANE_KNOWN_ANSWERS;
  for (const known_answer& row : rows) {
    if (!is_small(row)) {
      continue;
    }
    sample_tally tally{row.npoints, 0};
    count_hits_reporting_runtime_threads(tally, row.team, GetParam());
    EXPECT_EQ(tally.hits, row.hits) << row.npoints << " samples on " << row.team << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRunnablePath, KnownAnswers, testing::ValuesIn(runnable_paths()),
                         path_label);

// The table itself is checked against its own generator's loop
// (KnownAnswerTable.IndependentLoopReproducesTheSmallRows, in CMake); this
// checks the other way round: that the tests' model of a run, which the
// other suites compare against, reproduces the table.
TEST(KnownAnswerTable, VouchesForTheTestsReferenceModel) {
  int compared = 0;
  for (const known_answer& row : read_known_answers(QUORVANE_KNOWN_ANSWERS)) {
    if (row.npoints <= most_samples_of_a_small_row) {
      EXPECT_EQ(reference::run_hits(row.npoints, row.team), row.hits)
          << row.npoints << " samples on " << row.team << " threads";
      ++compared;
    }
  }
  EXPECT_GE(compared, 13) << "small rows of the table at " << QUORVANE_KNOWN_ANSWERS;
}

std::vector<known_answer> large_rows() {
  std::vector<known_answer> rows = read_known_answers(QUORVANE_KNOWN_ANSWERS);
  std::erase_if(rows, is_small);
  return rows;
}

std::string large_row_name(const testing::TestParamInfo<known_answer>& info) {
  return std::to_string(info.param.npoints) + "_on_" + std::to_string(info.param.team);
}

// One test per row, so that ctest spreads the rows over the cores, and the
// paths of a row one after another in one process, which starts a team only
// once.
class KnownAnswersLarge : public testing::TestWithParam<known_answer> {};

TEST_P(KnownAnswersLarge, RunsOnEveryPathButThePlainLoop) {
  const known_answer& row = GetParam();
  if (std::getenv("QUORVANE_TESTS_UNDER_EMULATION") != nullptr) {
    GTEST_SKIP() << "runs of 2^31 - 1 samples take minutes under an emulator";
  }
  // A runtime told to grant fewer threads runs a different team, whose
  // answer the table does not hold.
  if (omp_get_thread_limit() < row.team || omp_get_max_active_levels() < 1) {
    GTEST_SKIP() << "the OpenMP runtime is limited to " << omp_get_thread_limit() << " threads and "
                 << omp_get_max_active_levels() << " active levels here";
  }
  // The plain loop needs about half a minute for each row of 2^31 - 1
  // samples; the small rows hold it to the same answers.
  std::vector<sampler_path> paths = runnable_paths();
  std::erase(paths, sampler_path::plain_loop);
  if (paths.empty()) {
    GTEST_SKIP() << "this processor runs no path but the plain loop";
  }
  for (const sampler_path path : paths) {
    sample_tally tally{row.npoints, 0};
    count_hits_reporting_runtime_threads(tally, row.team, path);
    EXPECT_EQ(tally.hits, row.hits) << "on the " << path << " path";
  }
}

INSTANTIATE_TEST_SUITE_P(, KnownAnswersLarge, testing::ValuesIn(large_rows()), large_row_name);

}  // namespace
}  // namespace quorvane
