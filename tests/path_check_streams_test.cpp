#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kernel_walk.hpp"
#include "kernels/lane_kernels.hpp"
#include "path_check_streams.hpp"
#include "quarter_circle.hpp"
#include "reference_model.hpp"

namespace quorvane {
namespace {

bool holds_the_proven_band(near_circle_band band) {
  return band.inside_at_most <= proven_band.inside_at_most &&
         band.outside_above >= proven_band.outside_above;
}

TEST(KernelSelfCheckStreams, EachRowHoldsTheHitsAPlainLoopCounts) {
  for (const check_stream& stream : check_streams) {
    std::int32_t hits = 0;
    for (const walk::drawn_point point : walk::draw_points(stream.state, stream.points)) {
      hits += walk::counted_as_hit(point, stream.band) ? 1 : 0;
    }
    EXPECT_EQ(stream.hits, hits) << "state " << stream.state;
    if (holds_the_proven_band(stream.band)) {  // then the coarse verdicts are all true
      EXPECT_EQ(stream.hits, reference::stream_hits(stream.state, stream.points))
          << "state " << stream.state;
    }
  }
}

TEST(KernelSelfCheckStreams, EachRunRowHoldsTheHitsAPlainLoopCounts) {
  for (const check_run& row : check_runs) {
    std::int32_t hits = 0;
    for (const stream_run run : row.runs) {
      for (std::int32_t stream = 0; stream < run.streams; ++stream) {
        const unsigned int start =
            run.first_state + static_cast<unsigned int>(stream) * run.state_stride;
        for (const walk::drawn_point point : walk::draw_points(start, run.points)) {
          hits += walk::counted_as_hit(point, row.band) ? 1 : 0;
        }
      }
    }
    EXPECT_EQ(row.hits, hits) << "state " << row.runs[0].first_state;
  }
}

// The branches of many streams in a kernel of `geometry` that no check
// run reaches: each of the two ways of filling the lanes over more than a
// block of rounds, with near points past the first block (where the exact
// test rebuilds their states by the jump of that way); one point of many
// streams for two or more points, and a stream a lane in two or more groups,
// so that a count of one point or one group assigned rather than added shows;
// two runs of one call that each fill groups; and streams left over beyond
// whole groups, with rounds and a tail.
std::vector<std::string> run_branches_missed(kernel_geometry geometry) {
  std::vector<std::string> missed;
  const auto lanes = static_cast<std::int64_t>(geometry.lanes_per_round);
  const auto rounds_per_block = static_cast<std::int64_t>(geometry.rounds_per_block);
  if (lanes <= 1 || rounds_per_block == 0) {
    return missed;  // one lane: a stream at a time
  }
  const auto capacity = static_cast<std::int64_t>(geometry.batch_capacity);
  bool across_streams_past_a_block = false;
  bool a_stream_a_lane_past_a_block = false;
  bool across_streams_two_points = false;
  bool a_stream_a_lane_two_groups = false;
  bool two_runs_fill_groups = false;
  bool streams_left_over = false;
  bool left_over_rounds_and_tail = false;
  bool batch_filled = false;
  for (const check_run& row : check_runs) {
    std::int64_t gathered_in_call = 0;
    std::int64_t runs_filling_groups = 0;
    for (const stream_run run : row.runs) {
      const std::int64_t groups = run.points > 0 ? run.streams / lanes : 0;
      const bool across_streams = run.points <= groups;
      runs_filling_groups += groups > 0 ? 1 : 0;
      across_streams_two_points = across_streams_two_points || (across_streams && run.points >= 2);
      a_stream_a_lane_two_groups = a_stream_a_lane_two_groups || (!across_streams && groups >= 2);
      streams_left_over = streams_left_over || (groups > 0 && run.streams % lanes != 0);
      left_over_rounds_and_tail =
          left_over_rounds_and_tail ||
          (run.streams % lanes != 0 && run.points >= lanes && run.points % lanes != 0);
      // Of each stream left over, what fills no round of its own.
      const std::int64_t outside_rounds = run.points < lanes ? run.points : run.points % lanes;
      gathered_in_call += (run.streams - groups * lanes) * outside_rounds;
      for (std::int64_t stream = 0; stream < groups * lanes; ++stream) {
        const unsigned int start =
            run.first_state + static_cast<unsigned int>(stream) * run.state_stride;
        const std::vector<walk::drawn_point> drawn = walk::draw_points(start, run.points);
        for (std::int64_t point = 0; point < run.points; ++point) {
          const std::int64_t round = across_streams ? stream / lanes : point;
          if (round < rounds_per_block ||
              !walk::goes_to_exact_test(drawn[static_cast<std::size_t>(point)], row.band)) {
            continue;
          }
          across_streams_past_a_block = across_streams_past_a_block || across_streams;
          a_stream_a_lane_past_a_block = a_stream_a_lane_past_a_block || !across_streams;
        }
      }
    }
    two_runs_fill_groups = two_runs_fill_groups || runs_filling_groups >= 2;
    batch_filled = batch_filled || (capacity > 0 && gathered_in_call >= capacity);
  }
  const std::array<std::pair<bool, const char*>, 8> branches{{
      {across_streams_past_a_block, "one point of many streams a round, a near point past a block"},
      {a_stream_a_lane_past_a_block, "a stream a lane, a near point past a block"},
      {across_streams_two_points, "one point of many streams a round, for two or more points"},
      {a_stream_a_lane_two_groups, "a stream a lane, in two or more groups"},
      {two_runs_fill_groups, "two runs of one call that each fill groups"},
      {streams_left_over, "streams left over beyond whole groups"},
      {left_over_rounds_and_tail, "streams left over with rounds and a tail"},
      {capacity == 0 || batch_filled, "a full batch of points that fill no round"},
  }};
  for (const auto& [reached, branch] : branches) {
    if (!reached) {
      missed.emplace_back(branch);
    }
  }
  return missed;
}

// The branches of a kernel of `geometry` that no check stream reaches, each
// found by walking the streams with the C library's rand_r.
std::vector<std::string> branches_missed(kernel_geometry geometry) {
  std::vector<std::string> missed;
  const auto rounds_per_block = static_cast<std::int64_t>(geometry.rounds_per_block);
  const auto capacity = static_cast<std::int64_t>(geometry.batch_capacity);
  bool blocks_then_partial_then_tail = false;
  bool batch_filled = false;
  std::map<std::pair<std::int32_t, std::int32_t>, std::array<bool, 4>> limit_cells_met;
  for (const check_stream& stream : check_streams) {
    const walk::stream_shape shape = walk::shape_of(geometry, stream.points);
    blocks_then_partial_then_tail =
        blocks_then_partial_then_tail ||
        (shape.rounds > 2 * rounds_per_block && shape.last_block_partial() &&
         shape.points_in_rounds < stream.points);
    const std::vector<walk::drawn_point> drawn = walk::draw_points(stream.state, stream.points);
    std::vector<std::int64_t> near_in_block(static_cast<std::size_t>(shape.blocks()), 0);
    const std::array<std::int64_t, 4> cells{
        stream.band.inside_at_most, std::int64_t{stream.band.inside_at_most} + 1,
        stream.band.outside_above, std::int64_t{stream.band.outside_above} + 1};
    auto& met = limit_cells_met[{stream.band.inside_at_most, stream.band.outside_above}];
    for (std::int64_t point = 0; point < shape.points_in_rounds; ++point) {
      const walk::drawn_point values = drawn[static_cast<std::size_t>(point)];
      if (walk::goes_to_exact_test(values, stream.band)) {
        ++near_in_block[static_cast<std::size_t>(shape.block_of(point))];
      }
      for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        met.at(cell) = met.at(cell) || walk::coarse_radius_of(values) == cells.at(cell);
      }
    }
    for (const std::int64_t near : near_in_block) {
      batch_filled = batch_filled || (capacity > 0 && near >= capacity);
    }
  }
  if (rounds_per_block > 0 && !blocks_then_partial_then_tail) {
    missed.emplace_back("a stream over two block boundaries ending in a partial block and a tail");
  }
  // A block too short to hold a whole batch never fills one.
  const auto lanes = static_cast<std::int64_t>(geometry.lanes_per_round);
  if (capacity > 0 && capacity <= lanes * rounds_per_block && !batch_filled) {
    missed.emplace_back("a full batch of near points");
  }
  for (const auto& [band, met] : limit_cells_met) {
    // Limits outside R's range (0 .. largest_coarse_radius) have no cells to meet.
    const bool limits_in_range = band.first >= 0 && band.second < largest_coarse_radius;
    for (std::size_t cell = 0; cell < met.size(); ++cell) {
      if (limits_in_range && !met.at(cell)) {
        missed.push_back("limit cell " + std::to_string(cell) + " of band " +
                         std::to_string(band.first) + ".." + std::to_string(band.second));
      }
    }
  }
  return missed;
}

TEST(KernelSelfCheckStreams, ReachEveryBranchOfEveryKernelThisProcessorRuns) {
  const std::vector<std::int64_t> targets = kernel_targets_this_processor_runs();
  ASSERT_FALSE(targets.empty());
  for (const std::int64_t target : targets) {
    const std::optional<target_kernels> kernels = kernels_for_target(target);
    ASSERT_TRUE(kernels.has_value()) << hwy::TargetName(target);
    EXPECT_EQ(branches_missed(kernels->geometry), std::vector<std::string>{})
        << hwy::TargetName(target);
    EXPECT_EQ(run_branches_missed(kernels->geometry), std::vector<std::string>{})
        << hwy::TargetName(target);
  }
}

// The walk's vector lengths hold the geometry of every kernel this processor
// runs, so that what they prove is proven of these kernels too.
TEST(KernelSelfCheckStreams, EveryVectorLengthHoldsTheGeometriesOfTheKernelsHere) {
  for (const std::int64_t target : kernel_targets_this_processor_runs()) {
    const kernel_geometry here = kernels_for_target(target).value().geometry;
    if (here.lanes_per_round == 1) {
      continue;  // one lane: no rounds, no blocks, no batch
    }
    EXPECT_TRUE(std::ranges::any_of(walk::every_vector_length, [&](kernel_geometry walked) {
      return walked.lanes_per_round == here.lanes_per_round &&
             walked.rounds_per_block == here.rounds_per_block &&
             walked.batch_capacity == here.batch_capacity;
    })) << hwy::TargetName(target);
  }
}

// The same reasoning finds the gaps of streams too short for a geometry.
TEST(KernelSelfCheckStreams, TheWalkFindsWhatAStreamCannotReach) {
  // Blocks four times the widest kernel's, and a batch larger than any block.
  const std::vector<std::string> missed = branches_missed(kernel_geometry{64, 1024, 1 << 17});
  ASSERT_EQ(missed.size(), 1U);
  EXPECT_EQ(missed.front(),
            "a stream over two block boundaries ending in a partial block and a tail");
  EXPECT_EQ(branches_missed(kernel_geometry{64, 256, 4096}),
            std::vector<std::string>{"a full batch of near points"});
  // Groups of 1024 lanes: of the runs only the one-point streams fill groups (19).
  EXPECT_EQ(run_branches_missed(kernel_geometry{1024, 16, 1024}),
            (std::vector<std::string>{"a stream a lane, a near point past a block",
                                      "one point of many streams a round, for two or more points",
                                      "a stream a lane, in two or more groups",
                                      "two runs of one call that each fill groups",
                                      "streams left over with rounds and a tail"}));
  // A batch larger than the points that fill no round.
  EXPECT_EQ(run_branches_missed(kernel_geometry{64, 256, 4096}),
            std::vector<std::string>{"a full batch of points that fill no round"});
}

// What the streams and runs reach on the geometries of every target the
// build may hold, whether or not this processor runs it.
TEST(KernelSelfCheckStreams, ReachEveryBranchOnEveryVectorLength) {
  for (const kernel_geometry geometry : walk::every_vector_length) {
    EXPECT_EQ(branches_missed(geometry), std::vector<std::string>{})
        << geometry.lanes_per_round << " lanes";
    EXPECT_EQ(run_branches_missed(geometry), std::vector<std::string>{})
        << geometry.lanes_per_round << " lanes";
  }
}

}  // namespace
}  // namespace quorvane
