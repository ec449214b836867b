#include "work_chunks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "path_counting.hpp"
#include "paths_under_test.hpp"
#include "reference_model.hpp"
#include "sampler_path.hpp"

namespace quorvane {
namespace {

// The state before thread `thread`'s point number `offset`, reached by
// calling rand_r twice a point from the thread's seed.
unsigned int state_before(std::int64_t thread, std::int64_t offset) {
  auto state = static_cast<unsigned int>(static_cast<std::uint64_t>(thread) * 123456789U);
  for (std::int64_t call = 0; call < 2 * offset; ++call) {
    rand_r(&state);
  }
  return state;
}

// Every point of a run in order, as the state before it, walked stream by
// stream from the rule that the first npoints % team threads draw
// npoints / team + 1, the others npoints / team.
std::vector<unsigned int> walk_points(std::int32_t npoints, std::int32_t team) {
  std::vector<unsigned int> points;
  for (std::int32_t thread = 0; thread < team && thread < npoints; ++thread) {
    const std::int32_t quota = npoints / team + (thread < npoints % team ? 1 : 0);
    unsigned int state = state_before(thread, 0);
    for (std::int32_t offset = 0; offset < quota; ++offset) {
      points.push_back(state);
      rand_r(&state);
      rand_r(&state);
    }
  }
  return points;
}

// The same points, chunk after chunk, as the runs spell them out.  Every
// chunk but the last holds chunk_points points, or, where the chunks are of
// whole streams, chunk_streams streams each from its first point.
std::vector<unsigned int> chunked_points(work_chunks work) {
  std::vector<unsigned int> points;
  std::int64_t next_thread = 0;  // where the chunks are of whole streams
  for (std::int64_t chunk = 0; chunk < chunk_count(work); ++chunk) {
    std::int64_t in_chunk = 0;
    std::int64_t streams_in_chunk = 0;
    const chunk_run_list list = chunk_runs(work, chunk);
    for (const stream_run run : list.view()) {
      EXPECT_GT(run.streams, 0);
      EXPECT_GT(run.points, 0);
      if (work.chunk_streams > 0) {
        EXPECT_EQ(run.first_state, state_before(next_thread, 0)) << "chunk " << chunk;
        next_thread += run.streams;
      }
      for (std::int32_t stream = 0; stream < run.streams; ++stream) {
        unsigned int state = start_of_stream(run, stream);
        for (std::int32_t point = 0; point < run.points; ++point) {
          points.push_back(state);
          rand_r(&state);
          rand_r(&state);
        }
      }
      in_chunk += std::int64_t{run.streams} * run.points;
      streams_in_chunk += run.streams;
    }
    if (chunk + 1 < chunk_count(work)) {
      if (work.chunk_streams > 0) {
        EXPECT_EQ(streams_in_chunk, work.chunk_streams) << "chunk " << chunk;
      } else {
        EXPECT_EQ(in_chunk, work.chunk_points) << "chunk " << chunk;
      }
    }
  }
  return points;
}

// Chunks shorter than a stream (a stream cut across chunks, so across
// runtime threads), longer than several, one point each, and the chunk
// lengths a run chooses; remainders, more threads than points, no points.
// Chunks of whole streams: one or a few streams each, over the change from
// longer to shorter streams, more threads than points, streams too long for
// groups of 256 in a chunk, and the longest streams chunked whole against
// one point longer.
constexpr std::array chunked_runs{
    work_chunks{10, 4, 1, 0},
    work_chunks{10, 4, 3, 0},
    work_chunks{10, 4, 100, 0},
    work_chunks{100003, 7, 1000, 0},
    work_chunks{100003, 7, 14286, 0},
    work_chunks{99999, 40, 7, 0},
    work_chunks{3, 4, 2, 0},
    work_chunks{1000, 70000, 37, 0},
    work_chunks{0, 4, 5, 0},
    work_chunks{-9, 4, 5, 0},
    work_chunks{1005, 10, 350, 0},
    work_chunks{1005, 10, 1, 1},
    work_chunks{1005, 10, 1, 3},
    work_chunks{10, 40, 1, 3},
    chunk_work(100003, 3),
    chunk_work(1000000, 2),
    chunk_work(5000, 300),
    chunk_work(12345, 20000),
    chunk_work(700000, 500000),
    chunk_work(300000, 299999),
    chunk_work(1000000, 9000),
    chunk_work(8193 * 70, 70),
    chunk_work(longest_stream_chunked_whole * 20, 20),
    chunk_work((longest_stream_chunked_whole + 1) * 20, 20),
};

// Streams up to the longest chunked whole come in chunks of whole groups of
// lanes (of 256 streams, or of 64 where 256 would pass the most points a
// chunk of streams holds), as many groups as the points a chunk aims at
// hold, one at least; longer ones by points.
TEST(WorkChunks, ShortStreamsComeInWholeGroupsOfLanes) {
  constexpr std::int32_t longest = longest_stream_chunked_whole;
  struct case_row {
    std::int32_t npoints;
    std::int32_t team;
    bool whole_streams;
  };
  const std::vector<case_row> cases{
      {2147483647, 2147483647, true},   // a point a stream
      {2147483647, 7158278, true},      // 301 and 300 points
      {1000000, 9000, true},            // 112 and 111 points
      {12345, 20000, true},             // more threads than points
      {8192 * 300, 300, true},          // the longest in groups of 256
      {8193 * 300, 300, true},          // one point longer: groups of 64
      {2147483647, 214748, true},       // 10000 points
      {longest * 300, 300, true},       // the longest chunked whole
      {longest * 300 + 1, 300, false},  // one stream a point too long
      {2147483647, 15, false},          // long streams
      {0, 15, false},                   // nothing to draw
  };
  for (const case_row& row : cases) {
    const work_chunks work = chunk_work(row.npoints, row.team);
    const auto label = testing::Message() << row.npoints << " on " << row.team;
    ASSERT_EQ(work.chunk_streams > 0, row.whole_streams) << label;
    if (!row.whole_streams) {
      continue;
    }
    const std::int64_t stream_points =
        row.npoints / row.team + (row.npoints % row.team != 0 ? 1 : 0);
    const std::int64_t group = stream_points * 256 <= most_points_in_chunk_of_streams ? 256 : 64;
    EXPECT_EQ(work.chunk_streams % group, 0) << label;
    EXPECT_LE(work.chunk_streams * stream_points, most_points_in_chunk_of_streams) << label;
    EXPECT_LE(work.chunk_streams * stream_points,
              std::max<std::int64_t>(chunk_points_goal, group * stream_points))
        << label;
    EXPECT_GT((work.chunk_streams + group) * stream_points, chunk_points_goal) << label;
  }
}

TEST(WorkChunks, CoverEveryPointOnceInTheRunsOrder) {
  for (const work_chunks work : chunked_runs) {
    EXPECT_EQ(chunked_points(work), walk_points(work.npoints, work.team))
        << work.npoints << " samples on " << work.team << " in chunks of " << work.chunk_points;
  }
}

// A piece placed by jump-ahead starts at the state that calling rand_r twice
// per point before it reaches.
TEST(WorkChunks, PiecesStartWhereTheirStreamHasGotTo) {
  for (const std::int32_t thread : {0, 1, 18, 35, 2147483646}) {
    for (const std::int32_t offset : {0, 1, 2, 63, 64, 1000, 262143}) {
      const stream_run run = run_of_piece({thread, offset, 5});
      EXPECT_EQ(run.first_state, state_before(thread, offset))
          << "thread " << thread << " at " << offset;
      EXPECT_EQ(run.streams, 1);
      EXPECT_EQ(run.points, 5);
    }
  }
}

// Where the jump-ahead is not trusted, every chunk starts a stream at its
// seed (chunked_points() checks each run's first state), and the chunks still
// hold every point of the run once, in its order: long streams, short ones
// already chunked whole, the longest cut ones, one stream, nothing to draw.
TEST(WorkChunks, ChunksOfWholeStreamsStartEachStreamAtItsSeed) {
  struct case_row {
    std::int32_t npoints;
    std::int32_t team;
  };
  for (const case_row row : {case_row{100003, 3}, case_row{2000003, 2}, case_row{1000000, 9000},
                             case_row{(longest_stream_chunked_whole + 1) * 5, 5},
                             case_row{700001, 1}, case_row{0, 4}, case_row{-9, 4}}) {
    const work_chunks work = whole_stream_work(row.npoints, row.team);
    EXPECT_FALSE(chunks_jump(work)) << row.npoints << " on " << row.team;
    EXPECT_EQ(chunked_points(work), walk_points(row.npoints, row.team))
        << row.npoints << " on " << row.team;
  }
  EXPECT_TRUE(chunks_jump(chunk_work(100003, 3)));
  // However short a team's streams, a team of one may have to cut them.
  EXPECT_FALSE(chunks_jump(chunk_work(1000000, 9000)));
  EXPECT_TRUE(run_may_jump(1000000));
  EXPECT_FALSE(run_may_jump(longest_stream_chunked_whole));
  EXPECT_TRUE(run_may_jump(longest_stream_chunked_whole + 1));
}

// A run as a chunk should give it: the thread number and point it starts
// at, how many streams and points.
struct expected_run {
  std::int64_t thread;
  std::int64_t offset;
  std::int32_t streams;
  std::int32_t points;
};

struct chunk_runs_case {
  work_chunks work;
  std::int64_t chunk;
  std::vector<expected_run> runs;
};

// Long streams give a run of one stream, or of a few and a cut one; huge
// teams' whole streams one run however many (a stream a point where the
// team matches the count, and its last chunk shorter); a chunk over the
// change from longer to shorter streams, cut at both ends, all four kinds;
// short streams whole chunks of them.
TEST(WorkChunks, AChunkIsAFewRunsOfStreams) {
  constexpr std::int32_t full = chunk_points_goal;
  const std::vector<chunk_runs_case> cases{
      {chunk_work(2147483647, 15), 0, {{0, 0, 1, full}}},
      {chunk_work(2147483647, 30000), 0, {{0, 0, 3, 71583}, {3, 0, 1, full - 3 * 71583}}},
      {chunk_work(2147483647, 30000),
       1,
       {{3, full - 3 * 71583, 1, 4 * 71583 - full}, {4, 0, 3, 71583}, {7, 0, 1, 23207}}},
      {chunk_work(2147483647, 67108864), 0, {{0, 0, full / 32, 32}}},
      {chunk_work(2147483647, 2147483647), 0, {{0, 0, full, 1}}},
      {chunk_work(2147483647, 2147483647), 8191, {{8191LL * full, 0, full - 1, 1}}},
      // 2^30 threads share 2^31 - 1 points: all but the last draw two.
      {chunk_work(2147483647, 1073741824),
       8191,
       {{1073610752, 0, full / 2 - 1, 2}, {1073741823, 0, 1, 1}}},
      {work_chunks{1005, 10, 350, 0},
       1,
       {{3, 47, 1, 54}, {4, 0, 1, 101}, {5, 0, 1, 100}, {6, 0, 1, 95}}},
      // Whole streams, nine groups of 256 a chunk: the first chunk over the
      // change from 112 to 111 points, the last one fewer.
      {chunk_work(1000000, 9000), 0, {{0, 0, 1000, 112}, {1000, 0, 1304, 111}}},
      {chunk_work(1000000, 9000), 1, {{2304, 0, 2304, 111}}},
      {chunk_work(1000000, 9000), 3, {{6912, 0, 2088, 111}}},
  };
  for (const chunk_runs_case& c : cases) {
    const auto label = testing::Message()
                       << c.work.npoints << " on " << c.work.team << ", chunk " << c.chunk;
    const chunk_run_list list = chunk_runs(c.work, c.chunk);
    const std::span<const stream_run> runs = list.view();
    ASSERT_EQ(runs.size(), c.runs.size()) << label;
    for (std::size_t run = 0; run < runs.size(); ++run) {
      const expected_run expected = c.runs[run];
      EXPECT_EQ(runs[run].first_state, state_before(expected.thread, expected.offset))
          << label << ", run " << run;
      EXPECT_EQ(runs[run].streams, expected.streams) << label << ", run " << run;
      EXPECT_EQ(runs[run].points, expected.points) << label << ", run " << run;
      if (expected.streams > 1) {  // the next stream's seed
        EXPECT_EQ(start_of_stream(runs[run], 1), state_before(expected.thread + 1, 0))
            << label << ", run " << run;
      }
    }
  }
}

class ChunkRuns : public testing::TestWithParam<sampler_path> {};

// Counting each chunk's runs in one call, on every path, gives the hits of
// the whole run.
TEST_P(ChunkRuns, AddUpToTheIndependentModel) {
  for (const work_chunks work : chunked_runs) {
    std::int32_t hits = 0;
    for (std::int64_t chunk = 0; chunk < chunk_count(work); ++chunk) {
      const chunk_run_list list = chunk_runs(work, chunk);
      hits += count_runs_hits(GetParam(), list.view());
    }
    EXPECT_EQ(hits, reference::run_hits(work.npoints, work.team))
        << work.npoints << " samples on " << work.team << " in chunks of " << work.chunk_points;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRunnablePath, ChunkRuns, testing::ValuesIn(runnable_paths()),
                         path_label);

}  // namespace
}  // namespace quorvane
