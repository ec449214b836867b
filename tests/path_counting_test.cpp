#include "path_counting.hpp"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <array>
#include <cstdint>
#include <vector>

#include "kernels/segment_run.hpp"
#include "paths_under_test.hpp"
#include "reference_model.hpp"
#include "sampler_path.hpp"

namespace quorvane {
namespace {

// Hits of the runs' streams by the plain model, one stream at a time.
std::int32_t model_hits(const std::vector<segment_run>& runs) {
  std::int32_t hits = 0;
  for (const segment_run run : runs) {
    for (std::int32_t stream = 0; stream < run.streams; ++stream) {
      const unsigned int start =
          run.first_state + static_cast<unsigned int>(stream) * run.state_stride;
      hits += reference::stream_hits(start, run.points);
    }
  }
  return hits;
}

struct runs_case {
  const char* what;
  std::vector<segment_run> runs;
};

// Paths a build may not hold (AVX3_DL is not built by default) count as the
// plain loop does, as do the plain loop and every kernel this processor runs.
std::vector<sampler_path> paths_to_count_on() {
  std::vector<sampler_path> paths = runnable_paths();
  paths.push_back(sampler_path{HWY_AVX3_DL});
  return paths;
}

TEST(PathCounting, EveryPathCountsWhatThePlainLoopCounts) {
  const std::array<runs_case, 4> cases{{
      {"no runs", {}},
      {"one stream, rounds and a tail", {{987654321U, 0U, 1, 5003}}},
      {"a stream of each length of a chunk",
       {{123456789U, 123456789U, 3, 700}, {493827156U, 123456789U, 2, 699}}},
      {"many one-point streams and none", {{864197523U, 123456789U, 4099, 1}, {5U, 7U, 0, 9}}},
  }};
  for (const sampler_path path : paths_to_count_on()) {
    for (const runs_case& c : cases) {
      EXPECT_EQ(count_runs_hits(path, c.runs), model_hits(c.runs)) << path << ": " << c.what;
    }
    EXPECT_EQ(count_stream_hits(path, 2468013579U, 9001), reference::stream_hits(2468013579U, 9001))
        << path;
    EXPECT_EQ(count_stream_hits(path, 2468013579U, 0), 0) << path;
    EXPECT_EQ(count_stream_hits(path, 2468013579U, -5), 0) << path;
  }
}

}  // namespace
}  // namespace quorvane
