#include <gtest/gtest.h>
#include <sched.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emulated_threads.hpp"
#include "known_answer_table.hpp"
#include "process_runner.hpp"
#include "reference_model.hpp"

namespace {

using quorvane::testing_support::output_target;
using quorvane::testing_support::process_result;
using quorvane::testing_support::run_options;
using quorvane::testing_support::run_program;

const std::string usage_text =
    "usage: quorvane <num_samples> [threads]\n"
    "num_samples: int, how many sample points to try, higher gets closer to pi\n"
    "threads: how many threads to use, to a limit more gets better performance\n";

// What a case expects on standard output: a fixed text, or the report of a
// run, worked out by the independent model only when that case runs.  Under
// an emulator every test is a process of its own that builds both tables, and
// the model's tens of millions of samples would otherwise be drawn again, for
// every row, before each test starts.
struct expected_output {
  // Implicit, so that a table row can give its text as it stands.
  expected_output(std::string text) : fixed_text(std::move(text)) {}  // NOLINT(*-explicit-*)
  expected_output(const char* text) : fixed_text(text) {}             // NOLINT(*-explicit-*)
  expected_output(std::int32_t npoints, std::int32_t team) : run(std::pair{npoints, team}) {}

  [[nodiscard]] std::string text() const {
    if (run.has_value()) {
      return reference::report(run->first, reference::run_hits(run->first, run->second));
    }
    return fixed_text;
  }

  std::string fixed_text;
  std::optional<std::pair<std::int32_t, std::int32_t>> run;  // npoints, team
};

struct cli_case {
  std::string name;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  expected_output expected;
  int expected_status;
};

expected_output report_for(std::int32_t npoints, std::int32_t team) { return {npoints, team}; }

cli_case usage_case(std::string name, std::vector<std::string> arguments) {
  return {std::move(name), std::move(arguments), {}, usage_text, 255};
}

// 0.0 / 0.0 gives the processor's default NaN, whose sign bit, and so its
// text, differs between processors (-nan on x86-64, nan on aarch64); the
// operands are volatile so that this processor, not the compiler, divides.
std::string zero_count_report() {
  volatile double zero_hits = 0.0;
  volatile double zero_points = 0.0;
  const double estimate = zero_hits / zero_points * 4.0;
  std::array<char, 32> text{};
  const int length = std::snprintf(text.data(), text.size(), "%f", estimate);
  return "npoints:        0\nhits:           0\npi_est:  " +
         std::string(text.data(), static_cast<std::size_t>(length)) + "\n";
}

std::vector<cli_case> cli_cases() {
  return {
      usage_case("NoArguments", {}),
      {"OneArgumentRunsOneThread", {"100000"}, {}, report_for(100000, 1), 0},
      {"TenOnFourDrawsAllTen", {"10", "4"}, {}, report_for(10, 4), 0},
      {"FewerSamplesThanThreads", {"3", "4"}, {}, report_for(3, 4), 0},
      {"RemainderIsDrawn", {"1000003", "7"}, {}, report_for(1000003, 7), 0},
      {"WrappingSeeds", {"100037", "64"}, {}, report_for(100037, 64), 0},
      {"ZeroCountIsNan", {"0"}, {}, zero_count_report(), 0},
      {"TextCountReadsAsZero", {"many", "2"}, {}, zero_count_report(), 0},
      {"NegativeCountIsNegativeZero",
       {"-5", "3"},
       {},
       "npoints:       -5\nhits:           0\npi_est:  -0.000000\n",
       0},
      {"SmallestCount",
       {"-2147483648"},
       {},
       "npoints: -2147483648\nhits:           0\npi_est:  -0.000000\n",
       0},
      {"ReadsLikeAtoi", {" \t+1234xyz", "  3threads"}, {}, report_for(1234, 3), 0},
      {"ThirdArgumentIgnored", {"5000", "3", "whatever", "else"}, {}, report_for(5000, 3), 0},
      {"OmpNumThreadsDoesNotChangeOneArgumentRun",
       {"100000"},
       {"OMP_NUM_THREADS=7"},
       report_for(100000, 1),
       0},
      {"OmpNumThreadsDoesNotChangeExplicitTeam",
       {"100000", "3"},
       {"OMP_NUM_THREADS=7"},
       report_for(100000, 3),
       0},
      {"ThreadLimitGrantsFewerAndAllSamplesAreDrawn",
       {"100000", "8"},
       {"OMP_THREAD_LIMIT=2"},
       report_for(100000, 2),
       0},
      // Teams of far more thread numbers than runtime threads: each thread
      // number is still its own stream with its own quota.
      {"TeamLargerThanTheCount", {"1000", "70000"}, {}, report_for(1000, 70000), 0},
      {"TeamTenThousandTimesTheCount", {"10", "100000"}, {}, report_for(10, 100000), 0},
      {"EveryThreadNumberOfALargeTeamDraws", {"200000", "40000"}, {}, report_for(200000, 40000), 0},
      {"LargestTeam", {"7", "2147483647"}, {}, report_for(7, 2147483647), 0},
      {"ThreadLimitCapsALargeTeam",
       {"100000", "100000"},
       {"OMP_THREAD_LIMIT=3"},
       report_for(100000, 3),
       0},
      {"ThreadLimitOfThousandsCapsALargerTeam",
       {"100000", "9000"},
       {"OMP_THREAD_LIMIT=5000"},
       report_for(100000, 5000),
       0},
      {"NoActiveLevelsRunsOneThread",
       {"100000", "8"},
       {"OMP_MAX_ACTIVE_LEVELS=0"},
       report_for(100000, 1),
       0},
      // Which texts are refused is parse_command_line()'s rule, tabled in
      // command_line_test.cpp; here one refusal of each argument shows that
      // a refusal ends the process with the usage text.
      usage_case("TextThreadsRefused", {"1000", "four"}),
      usage_case("CountOutsideTheRangeRefused", {"3000000000", "4"}),
  };
}

void PrintTo(const cli_case& c, std::ostream* out) { *out << c.name; }

template <typename Case>
std::string case_name(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

class CommandLine : public testing::TestWithParam<cli_case> {};

TEST_P(CommandLine, PrintsExactlyTheExpectedLines) {
  const cli_case& c = GetParam();
  const process_result result = run_program(QUORVANE_BINARY, c.arguments, c.environment);
  EXPECT_EQ(result.standard_output, c.expected.text());
  EXPECT_EQ(result.exit_status, c.expected_status);
  EXPECT_EQ(result.standard_error, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, testing::ValuesIn(cli_cases()), case_name<cli_case>);

struct environment_case {
  std::string name;
  std::vector<std::string> arguments;
  run_options options;
  expected_output expected;
  int expected_status;
  int expected_signal;
};

constexpr std::size_t small_stack_bytes = std::size_t{256} * 1024;

std::vector<environment_case> environment_cases() {
  const run_options full{output_target::full_device};
  const run_options closed{output_target::closed};
  const run_options no_reader{output_target::pipe_without_reader};
  const run_options no_reader_ignored{output_target::pipe_without_reader, 0, true};
  const run_options small_stack{output_target::captured, small_stack_bytes};
  const run_options one_processor{.processors = 1};
  const run_options two_processors{.processors = 2};
  return {
      {"FullOutputFails", {"1000", "2"}, full, "", 1, 0},
      {"ClosedOutputFails", {"1000", "2"}, closed, "", 1, 0},
      {"BrokenPipeRaisesSigpipe", {"1000", "2"}, no_reader, "", -1, SIGPIPE},
      {"BrokenPipeWithSigpipeIgnoredFails", {"1000", "2"}, no_reader_ignored, "", 1, 0},
      {"UsageKeepsItsStatusOnFullOutput", {}, full, "", 255, 0},
      {"SmallStackLargeTeam",
       {"1000000", "100000"},
       small_stack,
       report_for(1000000, 100000),
       0,
       0},
      {"SmallStackSeveralRuntimeThreads",
       {"20000003", "1024"},
       small_stack,
       report_for(20000003, 1024),
       0,
       0},
      // Teams larger than the processors the run may use, with counts that
      // run on two runtime threads where two processors are free: the
      // threads share each thread number's stream chunk by chunk.
      {"TeamLargerThanOneProcessor",
       {"20000003", "8"},
       one_processor,
       report_for(20000003, 8),
       0,
       0},
      {"TeamLargerThanTwoProcessors",
       {"20000003", "8"},
       two_processors,
       report_for(20000003, 8),
       0,
       0},
      {"ShortStreamsOnTwoProcessors",
       {"20000000", "3000000"},
       two_processors,
       report_for(20000000, 3000000),
       0,
       0},
      // Huge teams whose streams are shorter than a round of lanes: of 30
      // and 31 points, and of one point each.
      {"StreamsShorterThanARoundOnOneProcessor",
       {"12000017", "400000"},
       one_processor,
       report_for(12000017, 400000),
       0,
       0},
      {"OnePointStreamsOnTwoProcessors",
       {"9000037", "2147483647"},
       two_processors,
       report_for(9000037, 2147483647),
       0,
       0},
      {"TinyCountOnHugeTeamOnOneProcessor",
       {"5", "1000000"},
       one_processor,
       report_for(5, 1000000),
       0,
       0},
  };
}

void PrintTo(const environment_case& c, std::ostream* out) { *out << c.name; }

class ProcessEnvironment : public testing::TestWithParam<environment_case> {};

TEST_P(ProcessEnvironment, EndsAsExpectedWithNothingOnStandardError) {
  const environment_case& c = GetParam();
  const process_result result = run_program(QUORVANE_BINARY, c.arguments, {}, c.options);
  EXPECT_EQ(result.standard_output, c.expected.text());
  EXPECT_EQ(result.exit_status, c.expected_status);
  EXPECT_EQ(result.terminating_signal, c.expected_signal);
  EXPECT_EQ(result.standard_error, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessEnvironment, testing::ValuesIn(environment_cases()),
                         case_name<environment_case>);

// The processors this process may run on, which a child started on "the
// first two of them" gets two of only where there are two.
int processors_of_this_process() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

// A run draws on one runtime thread for each 8388608 samples, as far as its
// team and processors go: this count on a team of two or more runs on two
// runtime threads on two processors, whose chunks fall to either of them.
constexpr std::int32_t two_runtime_threads_worth = 2 * 8388608 + 5;

struct repeat_case {
  std::string name;
  std::vector<std::string> environment;
  int runs;
};

void PrintTo(const repeat_case& c, std::ostream* out) { *out << c.name; }

class CommandLineOnTwoRuntimeThreads : public testing::TestWithParam<repeat_case> {};

// Which runtime thread draws which chunk changes from run to run, and with
// dynamic adjustment on the runtime would grant fewer threads where the load
// leaves fewer processors free; every run must print the model's report.
TEST_P(CommandLineOnTwoRuntimeThreads, EveryRunPrintsTheModelsReport) {
  if (processors_of_this_process() < 2) {
    GTEST_SKIP() << "one processor: every run is on one runtime thread";
  }
  if (const char* reason = quorvane::testing_support::why_no_second_guest_thread()) {
    GTEST_SKIP() << reason;
  }
  const repeat_case& c = GetParam();
  const std::string expected = report_for(two_runtime_threads_worth, 5).text();
  for (int run = 0; run < c.runs; ++run) {
    const process_result result =
        run_program(QUORVANE_BINARY, {std::to_string(two_runtime_threads_worth), "5"},
                    c.environment, run_options{.processors = 2});
    EXPECT_EQ(result.standard_output, expected) << "run " << run;
    EXPECT_EQ(result.exit_status, 0) << "run " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineOnTwoRuntimeThreads,
                         testing::Values(repeat_case{"SameArgumentsSameOutputEveryTime", {}, 4},
                                         repeat_case{
                                             "DynamicAdjustmentIsOff", {"OMP_DYNAMIC=true"}, 2}),
                         case_name<repeat_case>);

// Nothing in the output may depend on the processors a run may use: counts
// that run on several runtime threads where the processors are there, with
// long streams, streams of a few points and streams of one.
TEST(CommandLineProcessors, SameOutputOnOneProcessorAsOnAll) {
  if (const char* reason = quorvane::testing_support::why_no_second_guest_thread()) {
    GTEST_SKIP() << reason;
  }
  const run_options one_processor{.processors = 1};
  const std::vector<std::vector<std::string>> argument_lists{{"40000037", "3"},
                                                             {"40000037", "64"},
                                                             {"20000000", "3000000"},
                                                             {"17000000", "2147483647"},
                                                             {"20000033", "666667"}};
  for (const std::vector<std::string>& arguments : argument_lists) {
    const process_result on_all = run_program(QUORVANE_BINARY, arguments, {});
    const process_result on_one = run_program(QUORVANE_BINARY, arguments, {}, one_processor);
    EXPECT_EQ(on_one.standard_output, on_all.standard_output)
        << arguments[0] << " " << arguments[1];
    EXPECT_EQ(on_one.exit_status, 0);
    EXPECT_EQ(on_all.exit_status, 0);
  }
}

// The table's rows that take a run under a second on one processor, each
// with the whole run on one processor and on two.
TEST(CommandLineProcessors, KnownAnswersOnOneAndOnTwoProcessors) {
  constexpr std::int32_t most_samples = 20000000;
  const std::vector<quorvane::known_answer> rows =
      quorvane::read_known_answers(QUORVANE_KNOWN_ANSWERS);
  ASSERT_GE(rows.size(), 15U) << "table not found at " << QUORVANE_KNOWN_ANSWERS;
  for (const quorvane::known_answer& row : rows) {
    if (row.npoints > most_samples) {
      continue;
    }
    for (const int processors : {1, 2}) {
      const process_result result =
          run_program(QUORVANE_BINARY, {std::to_string(row.npoints), std::to_string(row.team)}, {},
                      run_options{.processors = processors});
      EXPECT_EQ(result.standard_output, reference::report(row.npoints, row.hits))
          << row.npoints << " " << row.team << " on " << processors << " processors";
    }
  }
}

// The lines of the first fenced block after the heading `heading` of a
// Markdown file, each with its newline; empty when there is none.
std::string first_block_after(const std::string& file, std::string_view heading) {
  std::ifstream text(file);
  std::string block;
  bool under_heading = false;
  bool in_block = false;
  for (std::string line; std::getline(text, line);) {
    if (in_block) {
      if (line.starts_with("```")) {
        return block;
      }
      block += line + "\n";
    } else if (line == heading) {
      under_heading = true;
    } else if (under_heading && line.starts_with("```")) {
      in_block = true;
    }
  }
  return "";
}

// The README's usage block is what the program prints without arguments.
TEST(Readme, UsageBlockIsWhatTheProgramPrints) {
  const std::string block = first_block_after(QUORVANE_README, "## Usage");
  ASSERT_FALSE(block.empty()) << "no block under ## Usage in " << QUORVANE_README;
  const process_result result = run_program(QUORVANE_BINARY, {}, {});
  EXPECT_EQ(result.standard_output, block);
  EXPECT_EQ(result.exit_status, 255);
}

}  // namespace
