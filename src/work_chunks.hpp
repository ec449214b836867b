#pragma once

// A run's points laid end to end, thread number after thread number, and cut
// into chunks of equal length that any runtime thread may take.  Which
// points a thread number draws never changes (team_split.hpp fixes that);
// the chunks only decide which runtime thread draws them, so a runtime thread
// that finishes early goes on with work a slower one has not reached.  Kept
// apart from the parallel region as plain arithmetic so that it can be tested
// against a walk through the streams.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernels/stream_run.hpp"
#include "rand_r_generator.hpp"
#include "team_split.hpp"

namespace quorvane {

// Points per chunk: long enough that a kernel call runs near its full rate,
// short enough that the runtime threads finish within a chunk of each other.
// However short the team's streams, a chunk's whole streams come as a few
// runs (stream_run.hpp), so the chunk need not be shorter where they are short.
inline constexpr std::int32_t chunk_points_goal = 262144;

// Short streams are chunked whole, in groups of streams that fill whole
// groups of a kernel's lanes: the streams that a chunk cut by points leaves
// beyond its groups would each pay for a round loop of their own and send
// their tails to the exact test.  The groups are of most_lanes_per_round
// streams, or, where that many would pass the most points a chunk of whole
// streams holds, of common_lanes_per_round.
inline constexpr std::int64_t most_points_in_chunk_of_streams = std::int64_t{1} << 21;
inline constexpr std::int32_t longest_stream_chunked_whole =
    most_points_in_chunk_of_streams / static_cast<std::int64_t>(common_lanes_per_round);

// A run's points, thread number after thread number, in chunks: of
// chunk_points each (the last one shorter where the count is no multiple of
// it), or, where chunk_streams is not 0, of that many whole streams each
// (the last one fewer).
struct work_chunks {
  std::int32_t npoints;        // the run's count; nothing to draw when 0 or less
  std::int32_t team;           // at least 1
  std::int32_t chunk_points;   // at least 1
  std::int32_t chunk_streams;  // 0, a multiple of common_lanes_per_round, or 1 (whole_stream_work)
};

// Where a run's point number lies: thread number, points of that stream
// before it, and how many there are from it to the stream's end.
struct stream_piece {
  std::int32_t thread;
  std::int32_t offset;
  std::int32_t points;
};

constexpr work_chunks chunk_work(std::int32_t npoints, std::int32_t team) {
  // Thread number 0 draws the longest stream.
  const std::int64_t longest = npoints > 0 ? thread_quota(npoints, team, 0) : 0;
  if (npoints <= 0 || longest > longest_stream_chunked_whole) {
    return {npoints, team, chunk_points_goal, 0};
  }
  const std::int64_t group =
      static_cast<std::int64_t>(most_lanes_per_round) * longest <= most_points_in_chunk_of_streams
          ? static_cast<std::int64_t>(most_lanes_per_round)
          : static_cast<std::int64_t>(common_lanes_per_round);
  const std::int64_t groups = std::max<std::int64_t>(1, chunk_points_goal / (group * longest));
  return {npoints, team, chunk_points_goal, static_cast<std::int32_t>(groups * group)};
}

// The run's points in chunks of one whole stream each wherever chunk_work()
// would cut a stream: no chunk then starts inside a stream, so none needs the
// jump-ahead.  For the plain loop when the jump-ahead is not trusted; the
// run's streams and hits are those of chunk_work().
constexpr work_chunks whole_stream_work(std::int32_t npoints, std::int32_t team) {
  const work_chunks work = chunk_work(npoints, team);
  return work.chunk_streams > 0 || npoints <= 0 ? work
                                                : work_chunks{npoints, team, work.chunk_points, 1};
}

// Whether chunks of `work` may start inside a stream, jumping to it.
constexpr bool chunks_jump(work_chunks work) { return work.npoints > 0 && work.chunk_streams == 0; }

// Whether the chunks of a run of `npoints` may jump on whatever team it runs:
// a team of one, which the runtime may grant where it grants fewer threads
// than asked, has the longest streams.
constexpr bool run_may_jump(std::int32_t npoints) { return chunks_jump(chunk_work(npoints, 1)); }

// The streams that draw any point.
constexpr std::int64_t drawing_streams(work_chunks work) {
  return drawing_threads(work.npoints, work.team);
}

// The run's point number where thread number `thread`'s stream begins
// (0 <= thread <= drawing_streams()).
constexpr std::int64_t first_point_of_stream(work_chunks work, std::int64_t thread) {
  return points_before_thread(work.npoints, work.team, thread);
}

constexpr std::int64_t chunk_count(work_chunks work) {
  if (work.npoints <= 0) {
    return 0;
  }
  if (work.chunk_streams > 0) {
    return (drawing_streams(work) + work.chunk_streams - 1) / work.chunk_streams;
  }
  return (std::int64_t{work.npoints} + work.chunk_points - 1) / work.chunk_points;
}

// The run's point numbers chunk `chunk` draws: from `begin` up to `end`.
struct point_range {
  std::int64_t begin;
  std::int64_t end;
};

constexpr point_range points_of_chunk(work_chunks work, std::int64_t chunk) {
  if (work.chunk_streams > 0) {
    const std::int64_t first = chunk * work.chunk_streams;
    const std::int64_t last = std::min(first + work.chunk_streams, drawing_streams(work));
    return {first_point_of_stream(work, first), first_point_of_stream(work, last)};
  }
  const std::int64_t begin = chunk * work.chunk_points;
  return {begin, std::min<std::int64_t>(begin + work.chunk_points, work.npoints)};
}

// The piece from the run's point number `point` (0 <= point < npoints) to the
// end of its stream.
constexpr stream_piece piece_from(work_chunks work, std::int64_t point) {
  const std::int32_t thread = thread_of_point(work.npoints, work.team, point);
  const auto before =
      static_cast<std::int32_t>(point - first_point_of_stream(work, std::int64_t{thread}));
  return {thread, before, thread_quota(work.npoints, work.team, thread) - before};
}

// A piece as a run of one stream: its thread's stream, jumped past the points
// before it.
constexpr stream_run run_of_piece(stream_piece piece) {
  const std::uint64_t steps = std::uint64_t{static_cast<std::uint32_t>(piece.offset)} *
                              static_cast<std::uint64_t>(lcg_steps_per_point);
  return single_stream(advance(thread_seed(piece.thread), steps), piece.points);
}

// The most runs a chunk makes: the end of a stream cut at the chunk's start,
// whole streams of npoints / team + 1 points, whole streams of npoints /
// team, and the start of a stream cut at the chunk's end.
inline constexpr std::size_t most_runs_per_chunk = 4;

struct chunk_run_list {
  std::array<stream_run, most_runs_per_chunk> runs{};
  std::size_t count = 0;

  // Only of a list that outlives the span: a temporary's would dangle.
  [[nodiscard]] constexpr std::span<const stream_run> view() const& {
    return std::span(runs).first(count);
  }
  [[nodiscard]] std::span<const stream_run> view() const&& = delete;
};

// One past the last thread number whose stream is as long as `thread`'s:
// the longer streams come first, then the shorter ones up to the team's end
// (the shorter ones draw nothing where the team outnumbers the points).
constexpr std::int32_t end_of_equal_streams(work_chunks work, std::int32_t thread) {
  const std::int32_t longer = quotas_of(work.npoints, work.team).longer;
  return thread < longer ? longer : work.team;
}

// The runs of chunk `chunk` (0 <= chunk < chunk_count(work)), in the order of
// the run's points: each stream the chunk cuts is a run of its own, and the
// whole streams of one length between them are one run, their seeds a
// progression of thread_seed(1).
constexpr chunk_run_list chunk_runs(work_chunks work, std::int64_t chunk) {
  chunk_run_list list;
  const point_range points = points_of_chunk(work, chunk);
  std::int64_t point = points.begin;
  const std::int64_t end = points.end;
  while (point < end) {
    stream_piece piece = piece_from(work, point);
    const std::int64_t left = end - point;
    if (piece.offset > 0 || piece.points > left) {
      piece.points = static_cast<std::int32_t>(std::min<std::int64_t>(piece.points, left));
      list.runs.at(list.count++) = run_of_piece(piece);
      point += piece.points;
      continue;
    }
    const std::int64_t streams = std::min<std::int64_t>(
        left / piece.points, end_of_equal_streams(work, piece.thread) - piece.thread);
    list.runs.at(list.count++) = {thread_seed(piece.thread), thread_seed(1),
                                  static_cast<std::int32_t>(streams), piece.points};
    point += streams * piece.points;
  }
  return list;
}

}  // namespace quorvane
