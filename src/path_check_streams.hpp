#pragma once

// The streams the start-up check runs every kernel on, each a run of one,
// with the hits a sound kernel counts on each.  Together they reach each
// branch a single stream takes: a stream over more than two blocks of rounds
// that ends in a partial block and a tail, streams whose near points fill the
// exact test's batch, and streams that meet the cells at both limits of their
// band.  A test proves that of every vector length's geometry, and checks
// every row's hits against a plain loop of its own.  Written by
// tests/find_check_streams.cpp.
//
// Where a band holds the proven one, a sound kernel counts what the plain
// loop counts.  The two narrowed bands are wrong on purpose: R at or below
// inside_at_most counts as a hit, R above outside_above as a miss, whatever
// the circle says, so that a limit off by one in either direction changes the
// count (at the proven band, one direction would only send more points to the
// exact test, and the other no stream can show: no state's first point at
// R = 16360 lies outside the circle).

#include <array>
#include <cstdint>

#include "kernels/stream_run.hpp"
#include "quarter_circle.hpp"

namespace quorvane {

struct check_stream {
  std::uint32_t state;
  std::int32_t points;
  near_circle_band band;
  std::int32_t hits;
};

inline constexpr std::array<check_stream, 8> check_streams{{
    // Thread 36's seed: more than two blocks of the widest kernels' rounds, a
    // partial block and a tail.
    {149477108U, 41651, proven_band, 32629},
    // Thread 2064's seed: about half of the points go to the exact test, both
    // decisions mixed within every vector.
    {1411742032U, 4099, {11718, 19531}, 3238},
    // Every point exact, so the near points fill the batch twice.
    {0xFFFFFFFFU, 2053, every_point_exact, 1603},
    // The first point lies in the last cell before the sure misses (R = 16383)
    // and inside the circle: a kernel that misses it has its limit off by one.
    {12288838U, 1031, proven_band, 815},
    // The first points nearest the circle of all 2^32 states' first points,
    // inside (X^2 + Y^2 - M^2 = -51615803864) and outside it (83143590092):
    // a wrong bit as low as bit 5 of a value in the exact test turns them.
    // Every point exact, so that they are decided in a full batch's vectors,
    // not among the few a batch leaves over, which are decided one by one.
    {2205886684U, 1031, every_point_exact, 840},
    {2206062277U, 1031, every_point_exact, 815},
    // Thread 669's seed, both limits beyond the circle: an inside limit off by one shows.
    {988213217U, 2053, {16400, 16450}, 1592},
    // Thread 2588's seed, both limits within it: an outside limit off by one shows.
    {1678590028U, 2053, {16300, 16350}, 1593},
}};

// The runs the start-up check counts with each kernel, each row a call of
// its own, with the hits a sound kernel counts.  Together they reach each
// branch of many streams on every vector length: one
// point of many streams in the lanes over more than a block of rounds (the
// lanes move across streams) with near points in each block, and for two
// points, placed a point apart; streams a lane each over more than a block of
// rounds, and in two or more groups; two runs in one call that each fill
// groups; and streams left over beyond whole groups of lanes, with rounds and
// a tail, enough of whose points fill no round to fill a batch.  A hit count
// assigned where it should be added, anywhere on that road, loses the hits
// counted before it.  A test proves that of every vector length's geometry
// and checks every row's hits against a plain loop of its own.  Written by
// tests/find_check_runs.cpp, which also checks, as a test, that each row still
// has the property it is there for and is the row it writes.
struct check_run {
  // Counted in one call; runs of no streams where fewer are enough.
  std::array<stream_run, 5> runs;
  near_circle_band band;
  std::int32_t hits;
};

inline constexpr stream_run no_run{0U, 0U, 0, 0};

inline constexpr std::array<check_run, 4> check_runs{{
    // Threads 7 to 20035, 1 point each, of a huge team; near points past the first block, one point
    // of many streams a round, on every vector length.
    {{{{864197523U, 123456789U, 20029, 1}, no_run, no_run, no_run, no_run}}, proven_band, 15738},
    // Threads 100 to 359, 280 points each; near points past the first block, a stream a lane, on
    // every vector length.
    {{{{3755744308U, 123456789U, 260, 280}, no_run, no_run, no_run, no_run}}, proven_band, 56983},
    // Threads 500 to 514, 600 to 614, 700 to 714, 800 to 814, 900 to 914, 15 points each, in one
    // call; the point that fills the batch is a hit on every vector length.
    {{{{1598852356U, 123456789U, 15, 15},
       {1059629368U, 123456789U, 15, 15},
       {520406380U, 123456789U, 15, 15},
       {4276150688U, 123456789U, 15, 15},
       {3736927700U, 123456789U, 15, 15}}},
     proven_band,
     857},
    // Threads 1000 to 1511, 2 points each, then 3000 to 3516, 40 points each, in one call.
    {{{{3197704712U, 123456789U, 512, 2},
       {1003179544U, 123456789U, 517, 40},
       no_run,
       no_run,
       no_run}},
     proven_band,
     17103},
}};

}  // namespace quorvane
