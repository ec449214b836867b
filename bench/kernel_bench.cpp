// Points per second on one thread, for the plain loop and the kernel of
// every Highway target this processor runs, side by side, at a short count
// and at the counts a whole thread draws in practice.  Also the cost of the
// start-up checks that precede every run, and the kernel check on each path.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>

#include "generator_self_check.hpp"
#include "kernels/lane_kernels.hpp"
#include "kernels/segment_run.hpp"
#include "path_choice.hpp"
#include "path_counting.hpp"
#include "path_self_check.hpp"
#include "sampler_path.hpp"
#include "team_split.hpp"
#include "work_chunks.hpp"

namespace {

using quorvane::sampler_path;

// The one body of the benchmarks of a stream: `count(seed, points)` on a
// fresh stream each iteration, so that no path can profit from a repeated
// input.
template <class Count>
void stream_benchmark(benchmark::State& state, Count count) {
  const auto points = static_cast<std::int32_t>(state.range(0));
  std::int32_t thread = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    benchmark::DoNotOptimize(count(quorvane::thread_seed(thread++), points));
  }
  state.SetItemsProcessed(state.iterations() * points);
  state.counters["points_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * points, benchmark::Counter::kIsRate);
}

void stream_of_points(benchmark::State& state, sampler_path path) {
  stream_benchmark(state, [path](std::uint32_t seed, std::int32_t points) {
    return quorvane::count_stream_hits(path, seed, points);
  });
}

// A kernel of the path's target other than the one the program runs, or
// with another band.
void stream_of_points_of_kernel(benchmark::State& state, quorvane::lane_kernel kernel,
                                quorvane::near_circle_band band) {
  stream_benchmark(state, [kernel, band](std::uint32_t seed, std::int32_t points) {
    return kernel(seed, points, band);
  });
}

constexpr std::int64_t short_run = std::int64_t{1} << 20;
constexpr std::int64_t thread_share = 140000000;  // about one thread's share of 2^31 - 1 on 15
constexpr std::int64_t whole_range = 2147483647;

// One chunk of a huge team's run, as the program cuts it (work_chunks.hpp):
// a team of streams of range(0) points each, its chunks counted in turn,
// one call each, as a runtime thread counts them.  Beside stream_of_points
// at 2^20, it shows what sharing the lanes among streams costs.
void chunk_of_streams(benchmark::State& state, sampler_path path) {
  const auto points = static_cast<std::int32_t>(state.range(0));
  const std::int32_t team = std::numeric_limits<std::int32_t>::max() / points;
  const quorvane::work_chunks work = quorvane::chunk_work(team * points, team);
  // The last chunk may be shorter than the others: it is left out.
  const std::int64_t full_chunks = std::max<std::int64_t>(1, quorvane::chunk_count(work) - 1);
  std::int64_t chunk = 0;
  double drawn = 0.0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    const quorvane::chunk_run_list runs = quorvane::chunk_runs(work, chunk);
    chunk = (chunk + 1) % full_chunks;  // fresh streams each time
    benchmark::DoNotOptimize(quorvane::count_runs_hits(path, runs.view()));
    for (const quorvane::segment_run run : runs.view()) {
      drawn += static_cast<double>(run.streams) * run.points;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(drawn));
  state.counters["points_per_second"] = benchmark::Counter(drawn, benchmark::Counter::kIsRate);
}

// A benchmark of `function` on `path`, named `prefix`/<the path's name>.
// Google Benchmark 1.7 (Debian 12) takes the name as a C string, 1.8 on as a
// std::string, which a C string converts to.
template <class Function, class... Arguments>
benchmark::internal::Benchmark* register_for_path(const char* prefix, sampler_path path,
                                                  Function function, Arguments... arguments) {
  const std::string name = std::string(prefix) + "/" + std::string(path_name(path));
  const char* const c_name = name.c_str();
  return benchmark::RegisterBenchmark(c_name, function, arguments...);
}

// The same kernels with the portable verdicts, beside the target's own
// choice, to show what a shortcut gains; and with a band that leaves no point near the
// circle: every round is sure, so no exact test runs and the rate is the
// round loop's own, the figure to hold against the loop's bound.
void register_kernel_variants(sampler_path path) {
  register_for_path("stream_of_points_portable_verdicts", path, stream_of_points_of_kernel,
                    quorvane::portable_kernel_for_target(path.target), quorvane::proven_band)
      ->Arg(short_run)
      ->Arg(thread_share)
      ->Unit(benchmark::kMillisecond);
  constexpr quorvane::near_circle_band every_point_inside{32767, 32767};
  register_for_path("stream_of_points_all_sure", path, stream_of_points_of_kernel,
                    quorvane::kernel_for_target(path.target), every_point_inside)
      ->Arg(thread_share)
      ->Unit(benchmark::kMillisecond);
}

void register_path(sampler_path path) {
  auto* benchmark = register_for_path("stream_of_points", path, stream_of_points, path);
  benchmark->Arg(short_run)->Unit(benchmark::kMillisecond);
  // The plain loop would take about half a minute at 2^31 - 1 points.
  if (path != sampler_path::plain_loop) {
    benchmark->Arg(thread_share)->Arg(whole_range);
  }
  // One point, two, a little below and at half a round of AVX2's lanes,
  // several rounds, and a stream that fills a chunk alone.
  register_for_path("chunk_of_streams", path, chunk_of_streams, path)
      ->Arg(1)
      ->Arg(2)
      ->Arg(31)
      ->Arg(32)
      ->Arg(100)
      ->Arg(300)
      ->Arg(8192)
      ->Arg(10000)
      ->Arg(quorvane::longest_stream_chunked_whole)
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
  register_path(sampler_path::plain_loop);
  for (const sampler_path path : quorvane::kernel_paths()) {
    register_path(path);
  }
  for (const sampler_path path : quorvane::kernel_paths()) {
    register_kernel_variants(path);
  }
  benchmark::RegisterBenchmark("generator_self_check", generator_self_check)
      ->Unit(benchmark::kMicrosecond);
  for (const sampler_path path : quorvane::kernel_paths()) {
    register_for_path("path_self_check", path, path_self_check, path)
        ->Unit(benchmark::kMicrosecond);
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
