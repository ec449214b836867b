#include "command_line.hpp"

#include <omp.h>

#include <cstdio>

#include "hit_counter.hpp"

namespace quorvane {

namespace {

bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The largest magnitude a count may have, 2^31: that of the most negative
// signed 32-bit count; a positive count must stay below it.
constexpr std::int64_t magnitude_limit = std::int64_t{1} << 31;

void print_usage() {
  std::puts("usage: quorvane <num_samples> [threads]");
  std::puts("num_samples: int, how many sample points to try, higher gets closer to pi");
  std::puts("threads: how many threads to use, to a limit more gets better performance");
}

// Whether the whole report reached standard output.  A closed or full
// output shows only when the buffer is flushed, so the flush is checked too.
bool print_report(const sample_tally& tally) {
  // A count of 0 makes this 0.0 / 0.0 at run time: the processor's default
  // NaN, which glibc prints as -nan on x86-64 and as nan on aarch64 and
  // s390x (their default NaN has its sign bit clear).  A negative count
  // gives -0.0.
  const double pi_est = static_cast<double>(tally.hits) / static_cast<double>(tally.npoints) * 4.0;
  bool written = std::printf("npoints: %8d\n", tally.npoints) >= 0;
  written = std::printf("hits:    %8d\n", tally.hits) >= 0 && written;
  written = std::printf("pi_est:  %f\n", pi_est) >= 0 && written;
  written = std::fflush(stdout) == 0 && written;
  return written && std::ferror(stdout) == 0;
}

}  // namespace

std::optional<std::int32_t> read_count(const char* text) {
  while (is_c_space(*text)) {
    ++text;
  }
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') {
    ++text;
  }
  std::int64_t magnitude = 0;
  for (; is_digit(*text); ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    if (magnitude > magnitude_limit) {
      return std::nullopt;
    }
  }
  if (!negative && magnitude == magnitude_limit) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::optional<run_request> parse_command_line(int argc, const char* const* argv) {
  if (argc <= 1) {
    return std::nullopt;
  }
  const char* const num_samples = argv[1];
  const char* const threads = argc > 2 ? argv[2] : nullptr;
  run_request request{0, 1, threads != nullptr};
  if (threads != nullptr) {
    const std::optional<std::int32_t> team_size = read_count(threads);
    if (!team_size || *team_size <= 0) {
      return std::nullopt;
    }
    request.team_size = *team_size;
  }
  const std::optional<std::int32_t> npoints = read_count(num_samples);
  if (!npoints) {
    return std::nullopt;
  }
  request.npoints = *npoints;
  return request;
}

int run_quorvane(int argc, const char* const* argv) {
  const std::optional<run_request> request = parse_command_line(argc, argv);
  if (!request) {
    // The usage status already says that no run took place, whether or not
    // the text could be written.
    print_usage();
    return exit_usage;
  }
  if (request->team_size_given) {
    // The region asks for its team explicitly too, so that a run without a
    // threads argument stays on one thread whatever this or OMP_NUM_THREADS say.
    omp_set_num_threads(request->team_size);
  }
  sample_tally tally{request->npoints, 0};
  count_hits(tally, request->team_size);
  return print_report(tally) ? exit_report : exit_output_failed;
}

}  // namespace quorvane
