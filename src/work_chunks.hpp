#pragma once

// A run's samples laid end to end, thread number after thread number, and cut
// into chunks of equal length that any runtime thread may take.  Which
// samples a thread number draws never changes (team_split.hpp fixes that);
// the chunks only decide which runtime thread draws them, so a runtime thread
// that finishes early goes on with work a slower one has not reached.  Kept
// apart from the parallel region as plain arithmetic so that it can be tested
// against a walk through the streams.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "rand_r_generator.hpp"
#include "stream_segment.hpp"
#include "team_split.hpp"

namespace quorvane {

// Samples per chunk.  The AVX2 kernel on a Zen 3 EPYC, one call per chunk on
// one core, ran at 0.94 of its full rate with 65536 points and 0.99 with
// 262144; a chunk of 262144 takes about 35 microseconds there, so fifteen
// threads take under half a million chunks a second from one counter (no
// contention to speak of) and finish within a chunk of each other.
inline constexpr std::int32_t chunk_points_goal = 262144;

// The most streams a chunk should touch, where streams are short (huge
// teams): each costs a set-up of its own, so a chunk of one-sample streams
// holds this many of them rather than chunk_points_goal.
inline constexpr std::int32_t chunk_streams_goal = 4096;

// A run's samples, thread number after thread number, in chunks of
// chunk_points (the last one shorter where the count is no multiple of it).
struct work_chunks {
  std::int32_t npoints;       // the run's count; nothing to draw when 0 or less
  std::int32_t team;          // at least 1
  std::int32_t chunk_points;  // at least 1
};

// Where a run's point number lies: thread number, points of that stream
// before it, and how many there are from it to the stream's end.
struct stream_piece {
  std::int32_t thread;
  std::int32_t offset;
  std::int32_t points;
};

// The shortest stream of a thread number that draws: npoints / team samples,
// or one where the team is larger than the count.
constexpr std::int32_t shortest_drawing_stream(std::int32_t npoints, std::int32_t team) {
  return std::max(npoints / team, 1);
}

constexpr work_chunks chunk_work(std::int32_t npoints, std::int32_t team) {
  const std::int64_t by_streams =
      std::int64_t{shortest_drawing_stream(npoints, team)} * chunk_streams_goal;
  return {npoints, team,
          static_cast<std::int32_t>(std::min<std::int64_t>(chunk_points_goal, by_streams))};
}

constexpr std::int64_t chunk_count(work_chunks work) {
  if (work.npoints <= 0) {
    return 0;
  }
  return (std::int64_t{work.npoints} + work.chunk_points - 1) / work.chunk_points;
}

// The most pieces one chunk can hold: the tail of one stream, whole shortest
// streams, and the head of one more.
constexpr std::size_t most_pieces_per_chunk(work_chunks work) {
  if (work.npoints <= 0) {
    return 0;
  }
  const std::int32_t shortest = shortest_drawing_stream(work.npoints, work.team);
  const std::int32_t pieces = (work.chunk_points - 1) / shortest + 2;
  return static_cast<std::size_t>(pieces);
}

// The piece from the run's point number `point` (0 <= point < npoints) to the
// end of its stream.  Thread numbers below npoints % team draw share + 1
// points each and come first, the rest share each.
constexpr stream_piece piece_from(work_chunks work, std::int64_t point) {
  const std::int64_t share = work.npoints / work.team;
  const std::int64_t longer = work.npoints % work.team;
  const std::int64_t in_longer_streams = longer * (share + 1);
  std::int64_t thread = 0;
  std::int64_t offset = 0;
  if (point < in_longer_streams) {
    thread = point / (share + 1);
    offset = point % (share + 1);
  } else {
    // share is not 0 here: with share 0 every point lies in the longer streams.
    thread = longer + (point - in_longer_streams) / share;
    offset = (point - in_longer_streams) % share;
  }
  const auto number = static_cast<std::int32_t>(thread);
  const auto before = static_cast<std::int32_t>(offset);
  return {number, before, thread_quota(work.npoints, work.team, number) - before};
}

// Calls visit(piece) for each piece of chunk `chunk` (0 <= chunk <
// chunk_count(work)), in the order of the run's points.
template <typename Visit>
constexpr void for_each_piece(work_chunks work, std::int64_t chunk, Visit&& visit) {
  const std::int64_t first = chunk * work.chunk_points;
  std::int64_t left = std::min<std::int64_t>(work.chunk_points, work.npoints - first);
  stream_piece piece = piece_from(work, first);
  while (left > 0) {
    piece.points = static_cast<std::int32_t>(std::min<std::int64_t>(piece.points, left));
    visit(piece);
    left -= piece.points;
    const std::int32_t next = piece.thread + 1;
    // Past the last drawing thread left is 0 and the loop ends unread.
    piece = {next, 0, left > 0 ? thread_quota(work.npoints, work.team, next) : 0};
  }
}

// The stream segment a piece draws: its thread's stream, jumped past the
// points before it.
constexpr stream_segment segment_of(stream_piece piece) {
  const std::uint64_t steps = std::uint64_t{static_cast<std::uint32_t>(piece.offset)} *
                              static_cast<std::uint64_t>(lcg_steps_per_point);
  return {advance(thread_seed(piece.thread), steps), piece.points};
}

// The segments of chunk `chunk`, written to the front of `storage`, which
// holds at least most_pieces_per_chunk(work) of them.
inline std::span<const stream_segment> chunk_segments(work_chunks work, std::int64_t chunk,
                                                      std::span<stream_segment> storage) {
  std::size_t written = 0;
  for_each_piece(work, chunk, [&](stream_piece piece) { storage[written++] = segment_of(piece); });
  return storage.first(written);
}

}  // namespace quorvane
