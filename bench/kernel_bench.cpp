// Points per second on one thread, for the reference loop and each fast path
// this processor runs, side by side.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "sampler_path.hpp"
#include "team_split.hpp"

namespace {

void stream_of_points(benchmark::State& state, quorvane::sampler_path path) {
  const auto points = static_cast<std::int32_t>(state.range(0));
  std::int32_t thread = 0;
  for (auto _ : state) {
    // A fresh stream each time, so no path can profit from a repeated input.
    benchmark::DoNotOptimize(
        quorvane::count_stream_hits(path, quorvane::thread_seed(thread++), points));
  }
  state.SetItemsProcessed(state.iterations() * points);
  state.counters["points_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * points, benchmark::Counter::kIsRate);
}

void register_paths() {
  for (const quorvane::sampler_path path :
       {quorvane::sampler_path::literal, quorvane::sampler_path::portable,
        quorvane::sampler_path::avx2}) {
    if (!quorvane::processor_runs(path)) {
      continue;
    }
    const std::string name = "stream_of_points/" + std::string(quorvane::path_name(path));
    benchmark::RegisterBenchmark(name.c_str(), stream_of_points, path)
        ->Arg(1 << 20)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_paths();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
