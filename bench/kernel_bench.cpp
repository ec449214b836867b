// Points per second on one thread, for the reference loop and each fast path,
// side by side.  A path the processor cannot run reports so and is skipped.
// Also the cost of the generator's self-check that precedes every run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "generator_self_check.hpp"
#include "sampler_path.hpp"
#include "team_split.hpp"

namespace {

using quorvane::sampler_path;

void stream_of_points(benchmark::State& state, sampler_path path) {
  if (!quorvane::processor_runs(path)) {
    state.SkipWithError("this processor cannot run this path");
    return;
  }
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

constexpr std::int64_t points_per_run = 1 << 20;

BENCHMARK_CAPTURE(stream_of_points, literal, sampler_path::literal)
    ->Arg(points_per_run)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stream_of_points, sse2, sampler_path::sse2)
    ->Arg(points_per_run)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stream_of_points, avx2, sampler_path::avx2)
    ->Arg(points_per_run)
    ->Unit(benchmark::kMillisecond);

// What every run pays before it samples.
void generator_self_check(benchmark::State& state) {
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
    benchmark::DoNotOptimize(quorvane::generator_matches(rand_r));
  }
}
BENCHMARK(generator_self_check)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
