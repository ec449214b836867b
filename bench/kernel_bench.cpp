// Points per second on one thread, for the reference loop and the kernel of
// every Highway target this processor runs, side by side, at a short count
// and at the counts a whole thread draws in practice.  Also the cost of the
// start-up checks that precede every run, and the kernel check on each path.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "generator_self_check.hpp"
#include "kernels/lane_kernels.hpp"
#include "kernels/segment_run.hpp"
#include "path_self_check.hpp"
#include "sampler_path.hpp"
#include "team_split.hpp"

namespace {

using quorvane::sampler_path;

void stream_of_points(benchmark::State& state, sampler_path path) {
  const auto points = static_cast<std::int32_t>(state.range(0));
  std::int32_t thread = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    // A fresh stream each time, so no path can profit from a repeated input.
    benchmark::DoNotOptimize(
        quorvane::count_stream_hits(path, quorvane::thread_seed(thread++), points));
  }
  state.SetItemsProcessed(state.iterations() * points);
  state.counters["points_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * points, benchmark::Counter::kIsRate);
}

constexpr std::int64_t short_run = std::int64_t{1} << 20;
constexpr std::int64_t thread_share = 140000000;  // about one thread's share of 2^31 - 1 on 15
constexpr std::int64_t whole_range = 2147483647;

// The same kernel with its verdicts in the portable form, beside the
// target's own choice, to show what a shortcut gains.
void stream_of_points_with_portable_verdicts(benchmark::State& state, sampler_path path) {
  const quorvane::lane_kernel kernel = quorvane::portable_kernel_for_target(path.target);
  const auto points = static_cast<std::int32_t>(state.range(0));
  std::int32_t thread = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    benchmark::DoNotOptimize(
        kernel(quorvane::thread_seed(thread++), points, quorvane::proven_band));
  }
  state.SetItemsProcessed(state.iterations() * points);
  state.counters["points_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * points, benchmark::Counter::kIsRate);
}

// One chunk of a run of a huge team: 2^18 points as a run of equal streams
// of range(0) points each, the consecutive threads' seeds, counted in one
// call as a runtime thread counts a chunk.  Beside stream_of_points at 2^20,
// it shows what sharing the lanes among streams costs.
void chunk_of_streams(benchmark::State& state, sampler_path path) {
  const auto points = static_cast<std::int32_t>(state.range(0));
  const std::int32_t streams = (std::int32_t{1} << 18) / points;
  std::int32_t first_thread = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    const quorvane::segment_run run{quorvane::thread_seed(first_thread), quorvane::thread_seed(1),
                                    streams, points};
    first_thread += streams;  // fresh streams each time
    benchmark::DoNotOptimize(quorvane::count_runs_hits(path, std::span(&run, 1)));
  }
  const double drawn = static_cast<double>(state.iterations()) * streams * points;
  state.SetItemsProcessed(static_cast<std::int64_t>(drawn));
  state.counters["points_per_second"] = benchmark::Counter(drawn, benchmark::Counter::kIsRate);
}

// The kernel with a band that leaves no point near the circle: every round is
// sure, so no exact test runs and the rate is the round loop's own, the
// figure to hold against the loop's bound.
void stream_of_sure_points(benchmark::State& state, sampler_path path) {
  const quorvane::lane_kernel kernel = quorvane::kernel_for_target(path.target);
  constexpr quorvane::near_circle_band every_point_inside{32767, 32767};
  const auto points = static_cast<std::int32_t>(state.range(0));
  std::int32_t thread = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    benchmark::DoNotOptimize(kernel(quorvane::thread_seed(thread++), points, every_point_inside));
  }
  state.SetItemsProcessed(state.iterations() * points);
  state.counters["points_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * points, benchmark::Counter::kIsRate);
}

// A benchmark of `function` on `path`, named `prefix`/<the path's name>.
// Google Benchmark 1.7 (Debian 12) takes the name as a C string, 1.8 on as a
// std::string, which a C string converts to.
template <class Function>
benchmark::internal::Benchmark* register_for_path(const char* prefix, Function function,
                                                  sampler_path path) {
  const std::string name = std::string(prefix) + "/" + std::string(path_name(path));
  const char* const c_name = name.c_str();
  return benchmark::RegisterBenchmark(c_name, function, path);
}

void register_portable_verdicts(sampler_path path) {
  register_for_path("stream_of_points_portable_verdicts", stream_of_points_with_portable_verdicts,
                    path)
      ->Arg(short_run)
      ->Arg(thread_share)
      ->Unit(benchmark::kMillisecond);
}

void register_path(sampler_path path) {
  auto* benchmark = register_for_path("stream_of_points", stream_of_points, path);
  benchmark->Arg(short_run)->Unit(benchmark::kMillisecond);
  // The literal loop would take about half a minute at 2^31 - 1 points.
  if (path != sampler_path::literal) {
    benchmark->Arg(thread_share)->Arg(whole_range);
  }
  // One point, two, a little below and at half a round of AVX2's lanes,
  // several rounds, and a stream that fills a chunk alone.
  register_for_path("chunk_of_streams", chunk_of_streams, path)
      ->Arg(1)
      ->Arg(2)
      ->Arg(31)
      ->Arg(32)
      ->Arg(300)
      ->Arg(std::int64_t{1} << 18)
      ->Unit(benchmark::kMicrosecond);
}

// What every run pays before it samples: the generator alone, and the
// generator with the kernel check of the path the program picks.
void generator_self_check(benchmark::State& state) {
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    benchmark::DoNotOptimize(quorvane::generator_matches(rand_r));
  }
}

// The kernel check alone, on one path: what choosing it costs where every
// faster path has been refused.
void path_self_check(benchmark::State& state, sampler_path path) {
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    benchmark::DoNotOptimize(quorvane::path_counts_known_answers(
        path, {quorvane::count_stream_hits, quorvane::count_runs_hits}));
  }
}

void choose_sampler_path(benchmark::State& state) {
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    benchmark::DoNotOptimize(quorvane::choose_sampler_path(rand_r));
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_path(sampler_path::literal);
  for (const sampler_path path : quorvane::kernel_paths()) {
    register_path(path);
  }
  for (const sampler_path path : quorvane::kernel_paths()) {
    register_portable_verdicts(path);
  }
  for (const sampler_path path : quorvane::kernel_paths()) {
    register_for_path("stream_of_points_all_sure", stream_of_sure_points, path)
        ->Arg(thread_share)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("generator_self_check", generator_self_check)
      ->Unit(benchmark::kMicrosecond);
  for (const sampler_path path : quorvane::kernel_paths()) {
    register_for_path("path_self_check", path_self_check, path)->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("choose_sampler_path", choose_sampler_path)
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
