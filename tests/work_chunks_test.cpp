#include "work_chunks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "paths_under_test.hpp"
#include "reference_model.hpp"
#include "sampler_path.hpp"

namespace quorvane {
namespace {

// A point of the run: which thread number draws it, and how many points of
// that thread's stream come before it.
struct stream_point {
  std::int32_t thread;
  std::int32_t offset;

  friend bool operator==(stream_point, stream_point) = default;
};

// Every point of a run in order, walked stream by stream from the rule that
// the first npoints % team threads draw npoints / team + 1, the others
// npoints / team.
std::vector<stream_point> walk_points(std::int32_t npoints, std::int32_t team) {
  std::vector<stream_point> points;
  for (std::int32_t thread = 0; thread < team && thread < npoints; ++thread) {
    const std::int32_t quota = npoints / team + (thread < npoints % team ? 1 : 0);
    for (std::int32_t offset = 0; offset < quota; ++offset) {
      points.push_back({thread, offset});
    }
  }
  return points;
}

// The same points, chunk after chunk, as the pieces spell them out.
std::vector<stream_point> chunked_points(work_chunks work) {
  std::vector<stream_point> points;
  for (std::int64_t chunk = 0; chunk < chunk_count(work); ++chunk) {
    std::int64_t in_chunk = 0;
    std::size_t pieces = 0;
    for_each_piece(work, chunk, [&](stream_piece piece) {
      EXPECT_GT(piece.points, 0);
      for (std::int32_t i = 0; i < piece.points; ++i) {
        points.push_back({piece.thread, piece.offset + i});
      }
      in_chunk += piece.points;
      ++pieces;
    });
    EXPECT_LE(pieces, most_pieces_per_chunk(work)) << "chunk " << chunk;
    if (chunk + 1 < chunk_count(work)) {
      EXPECT_EQ(in_chunk, work.chunk_points) << "chunk " << chunk;
    }
  }
  return points;
}

// Chunks shorter than a stream (a stream cut across chunks, so across
// runtime threads), longer than several, one point each, and the chunk
// lengths a run chooses; remainders, more threads than points, no points.
constexpr std::array chunked_runs{
    work_chunks{10, 4, 1},        work_chunks{10, 4, 3},         work_chunks{10, 4, 100},
    work_chunks{100003, 7, 1000}, work_chunks{100003, 7, 14286}, work_chunks{99999, 40, 7},
    work_chunks{3, 4, 2},         work_chunks{1000, 70000, 37},  work_chunks{0, 4, 5},
    work_chunks{-9, 4, 5},        chunk_work(100003, 3),         chunk_work(1000000, 2),
    chunk_work(5000, 300),        chunk_work(12345, 20000),      chunk_work(700000, 500000),
};

TEST(WorkChunks, CoverEveryPointOnceInTheRunsOrder) {
  for (const work_chunks work : chunked_runs) {
    EXPECT_EQ(chunked_points(work), walk_points(work.npoints, work.team))
        << work.npoints << " samples on " << work.team << " in chunks of " << work.chunk_points;
  }
}

// A piece placed by jump-ahead starts at the state that calling rand_r twice
// per point before it reaches.
TEST(WorkChunks, SegmentsStartWhereTheirStreamHasGotTo) {
  for (const std::int32_t thread : {0, 1, 18, 35, 2147483646}) {
    for (const std::int32_t offset : {0, 1, 2, 63, 64, 1000, 262143}) {
      unsigned int state = static_cast<unsigned int>(thread) * 123456789U;
      for (std::int32_t call = 0; call < 2 * offset; ++call) {
        rand_r(&state);
      }
      const stream_segment segment = segment_of({thread, offset, 5});
      EXPECT_EQ(segment.state, state) << "thread " << thread << " at " << offset;
      EXPECT_EQ(segment.points, 5);
    }
  }
}

struct chunk_length_case {
  std::int32_t npoints;
  std::int32_t team;
  std::int32_t chunk_points;
  std::size_t most_pieces;
};

// Long streams give chunks of the full length that touch two streams at most;
// where the team's streams are short, a chunk spans a bounded number of them.
TEST(WorkChunks, LengthFollowsTheShortestStream) {
  constexpr std::int32_t full = chunk_points_goal;
  constexpr std::int32_t streams = chunk_streams_goal;
  constexpr std::array cases{
      chunk_length_case{2147483647, 15, full, 2},
      chunk_length_case{2147483647, 1, full, 2},
      chunk_length_case{100, 3, 33 * streams, streams + 1},
      chunk_length_case{2147483647, 30000, full, full / 71582 + 2},
      chunk_length_case{2147483647, 67108864, 31 * streams, streams + 1},
      chunk_length_case{2147483647, 1073741824, streams, streams + 1},
      chunk_length_case{2147483647, 2147483647, streams, streams + 1},
      chunk_length_case{7, 2147483647, streams, streams + 1},
  };
  for (const chunk_length_case c : cases) {
    const work_chunks work = chunk_work(c.npoints, c.team);
    EXPECT_EQ(work.chunk_points, c.chunk_points) << c.npoints << " on " << c.team;
    EXPECT_EQ(most_pieces_per_chunk(work), c.most_pieces) << c.npoints << " on " << c.team;
  }
}

// Teams whose streams are shorter than a round of vector lanes: each point is
// its own thread number's stream, and the chunks follow the numbers.
TEST(WorkChunks, HugeTeamsGiveAStreamAPoint) {
  const work_chunks work = chunk_work(2147483647, 2147483647);
  const std::int64_t last = chunk_count(work) - 1;
  EXPECT_EQ(last, (2147483647 - 1) / chunk_streams_goal);
  for (const std::int64_t chunk : {std::int64_t{0}, std::int64_t{1}, last / 2, last}) {
    std::int64_t expected_thread = chunk * chunk_streams_goal;
    for_each_piece(work, chunk, [&](stream_piece piece) {
      EXPECT_EQ(piece.thread, expected_thread);
      EXPECT_EQ(piece.offset, 0);
      EXPECT_EQ(piece.points, 1);
      ++expected_thread;
    });
    EXPECT_EQ(expected_thread,
              std::min<std::int64_t>((chunk + 1) * chunk_streams_goal, 2147483647));
  }
  // 2^30 threads share 2^31 - 1 points: all but the last draw two.
  const work_chunks pairs = chunk_work(2147483647, 1073741824);
  stream_piece final_piece{};
  for_each_piece(pairs, chunk_count(pairs) - 1, [&](stream_piece piece) { final_piece = piece; });
  EXPECT_EQ(final_piece.thread, 1073741823);
  EXPECT_EQ(final_piece.offset, 0);
  EXPECT_EQ(final_piece.points, 1);
}

class ChunkSegments : public testing::TestWithParam<sampler_path> {};

// Counting each chunk's segments in one call, on every path, gives the hits
// of the whole run.
TEST_P(ChunkSegments, AddUpToTheIndependentModel) {
  for (const work_chunks work : chunked_runs) {
    std::vector<stream_segment> storage(most_pieces_per_chunk(work));
    std::int32_t hits = 0;
    for (std::int64_t chunk = 0; chunk < chunk_count(work); ++chunk) {
      hits += count_segments_hits(GetParam(), chunk_segments(work, chunk, storage));
    }
    EXPECT_EQ(hits, reference::run_hits(work.npoints, work.team))
        << work.npoints << " samples on " << work.team << " in chunks of " << work.chunk_points;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRunnablePath, ChunkSegments, testing::ValuesIn(runnable_paths()),
                         path_label);

}  // namespace
}  // namespace quorvane
