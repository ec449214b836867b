#include <gtest/gtest.h>

#include <cstddef>

#include "kernel_walk.hpp"
#include "kernels/kernel_geometry.hpp"
#include "kernels/stream_run.hpp"

namespace quorvane {
namespace {

// What the rule promises of every vector length the build may hold, each
// bound checked on its own: a round fills whole groups of the largest
// round's lanes, a block's log (one bit a point) stays within 16 KiB and its
// points within 16384, and a block holds at most 256 rounds.
TEST(KernelGeometry, EveryVectorLengthKeepsItsBlocksAndRoundsWithinTheirBounds) {
  for (const kernel_geometry geometry : walk::every_vector_length) {
    const auto label = testing::Message() << geometry.lanes_per_round << " lanes";
    EXPECT_EQ(most_lanes_per_round % geometry.lanes_per_round, 0U) << label;
    EXPECT_GE(geometry.rounds_per_block, 1U) << label;
    EXPECT_LE(geometry.rounds_per_block, 256U) << label;
    EXPECT_LE(geometry.rounds_per_block * geometry.lanes_per_round, 16384U) << label;
    EXPECT_LE(geometry.rounds_per_block * geometry.lanes_per_round / 8, 16384U) << label;
    EXPECT_EQ(geometry.batch_capacity, points_per_batch) << label;
  }
}

// A scalable vector shorter than its target's longest keeps the blocks of the
// longest: the rule takes the rounds a block from the most lanes a vector
// may hold, and the lanes a round from those it holds.
TEST(KernelGeometry, ScalableVectorsShareTheirTargetsBlocks) {
  const kernel_geometry shortest = geometry_of_vectors(4, 64);
  const kernel_geometry longest = geometry_of_vectors(64, 64);
  EXPECT_EQ(shortest.rounds_per_block, longest.rounds_per_block);
  EXPECT_EQ(longest.lanes_per_round, 16 * shortest.lanes_per_round);
  EXPECT_EQ(longest.lanes_per_round, most_lanes_per_round);
}

}  // namespace
}  // namespace quorvane
