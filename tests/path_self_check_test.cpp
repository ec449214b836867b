#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kernel_walk.hpp"
#include "kernels/lane_kernels.hpp"
#include "kernels/segment_run.hpp"
#include "path_choice.hpp"
#include "path_counting.hpp"
#include "path_self_check.hpp"
#include "quarter_circle.hpp"
#include "sampler_path.hpp"

namespace quorvane {
namespace {

// How a fake kernel errs: each fault touches one branch of a kernel alone.
enum class fault {
  none,
  off_by_one_everywhere,
  wrong_past_the_first_block,   // a wrong jump from one block to the next
  wrong_past_the_second_block,  // ... only from the second boundary on
  wrong_only_in_a_partial_block,
  wrong_only_in_the_tail,  // the tail drawn from a wrong state
  inside_limit_one_higher,
  inside_limit_one_lower,
  outside_limit_one_lower,
  outside_limit_one_higher,
  loses_the_point_that_fills_a_batch,
  exact_test_drops_bit_24_of_x,  // a wrong mask where the exact test assembles a value
  exact_test_drops_bit_5_of_x,
  wrong_only_when_every_point_is_exact,
  wrong_only_from_seeds_past_the_wrap,
  // Faults of the entry for runs of streams alone.
  runs_lanes_filled_a_stream_late,         // lane k of a group given stream k + 1
  runs_wrong_jump_across_streams,          // one point of many streams: rounds past the first wrong
  runs_exact_test_wrong_across_streams,    // ... only the near points of those rounds
  runs_wrong_past_the_first_block,         // a stream a lane: a wrong jump to the next block
  runs_drop_the_streams_left_over,         // the streams beyond whole groups of lanes
  runs_lose_the_point_that_fills_a_batch,  // of the points that fill no round
  // A run's groups' hits, one point's across streams, one group's a stream a
  // lane, a left-over stream's in rounds: each assigned to the call's count
  // rather than added to it.
  runs_groups_hits_assigned,
  runs_point_hits_assigned_across_streams,
  runs_group_hits_assigned_a_stream_a_lane,
  runs_left_over_hits_assigned,
  runs_gathered_hits_skipped,    // the hits of the points that fill no round
  runs_point_placed_a_value_on,  // one point of many streams: point p from value p, not 2p
};

struct fake_kernel {
  fault error;
  std::string_view name;
};

constexpr std::array<fake_kernel, 26> fake_kernels{{
    {fault::off_by_one_everywhere, "off by one everywhere"},
    {fault::wrong_past_the_first_block, "wrong past the first block"},
    {fault::wrong_past_the_second_block, "wrong past the second block"},
    {fault::wrong_only_in_a_partial_block, "wrong only in a partial block"},
    {fault::wrong_only_in_the_tail, "wrong only in the tail"},
    {fault::inside_limit_one_higher, "inside limit one higher"},
    {fault::inside_limit_one_lower, "inside limit one lower"},
    {fault::outside_limit_one_lower, "outside limit one lower"},
    {fault::outside_limit_one_higher, "outside limit one higher"},
    {fault::loses_the_point_that_fills_a_batch, "loses the point that fills a batch"},
    {fault::exact_test_drops_bit_24_of_x, "exact test drops bit 24 of x"},
    {fault::exact_test_drops_bit_5_of_x, "exact test drops bit 5 of x"},
    {fault::wrong_only_when_every_point_is_exact, "wrong only when every point is exact"},
    {fault::wrong_only_from_seeds_past_the_wrap, "wrong only from seeds past the wrap"},
    {fault::runs_lanes_filled_a_stream_late, "runs: lanes filled a stream late"},
    {fault::runs_wrong_jump_across_streams, "runs: wrong jump across streams"},
    {fault::runs_exact_test_wrong_across_streams, "runs: exact test wrong across streams"},
    {fault::runs_wrong_past_the_first_block, "runs: wrong past the first block"},
    {fault::runs_drop_the_streams_left_over, "runs: drop the streams left over"},
    {fault::runs_lose_the_point_that_fills_a_batch, "runs: lose the point that fills a batch"},
    {fault::runs_groups_hits_assigned, "runs: a run's groups' hits assigned"},
    {fault::runs_point_hits_assigned_across_streams, "runs: a point's hits assigned"},
    {fault::runs_group_hits_assigned_a_stream_a_lane, "runs: a group's hits assigned"},
    {fault::runs_left_over_hits_assigned, "runs: a left-over stream's hits assigned"},
    {fault::runs_gathered_hits_skipped, "runs: the gathered points' hits skipped"},
    {fault::runs_point_placed_a_value_on, "runs: a point placed a value on"},
}};

// Whether `error` lies in the entry for runs of streams (listed last).
bool of_the_runs_entry(fault error) { return error >= fault::runs_lanes_filled_a_stream_late; }

// Whether a kernel of `geometry` has the branch `error` breaks.
bool has_the_branch(kernel_geometry geometry, fault error) {
  switch (error) {
    case fault::wrong_past_the_first_block:
    case fault::wrong_past_the_second_block:
    case fault::wrong_only_in_a_partial_block:
      return geometry.rounds_per_block > 0;
    case fault::wrong_only_in_the_tail:
    case fault::runs_lanes_filled_a_stream_late:
    case fault::runs_wrong_jump_across_streams:
    case fault::runs_exact_test_wrong_across_streams:
    case fault::runs_drop_the_streams_left_over:
    case fault::runs_groups_hits_assigned:
    case fault::runs_point_hits_assigned_across_streams:
    case fault::runs_group_hits_assigned_a_stream_a_lane:
    case fault::runs_left_over_hits_assigned:
    case fault::runs_gathered_hits_skipped:
    case fault::runs_point_placed_a_value_on:
      return geometry.lanes_per_round > 1;
    case fault::runs_wrong_past_the_first_block:
      return geometry.lanes_per_round > 1 && geometry.rounds_per_block > 0;
    case fault::runs_lose_the_point_that_fills_a_batch:
      return geometry.lanes_per_round > 1 && geometry.batch_capacity > 0;
    case fault::loses_the_point_that_fills_a_batch:
      return geometry.batch_capacity > 0 &&
             geometry.batch_capacity <= geometry.lanes_per_round * geometry.rounds_per_block;
    default:
      return true;
  }
}

// Whether the point is drawn from a wrong state, as after a wrong jump.
bool drawn_from_a_wrong_state(fault error, const walk::stream_shape& shape, std::int64_t point) {
  if (!shape.in_rounds(point)) {
    return error == fault::wrong_only_in_the_tail;
  }
  const std::int64_t block = shape.block_of(point);
  switch (error) {
    case fault::wrong_past_the_first_block:
      return block >= 1;
    case fault::wrong_past_the_second_block:
      return block >= 2;
    case fault::wrong_only_in_a_partial_block:
      return shape.last_block_partial() && block == shape.blocks() - 1;
    default:
      return false;
  }
}

bool every_point_exact(near_circle_band band) {
  return band.inside_at_most < 0 && band.outside_above >= 32736;
}

bool seed_past_the_wrap(std::uint32_t state) {
  const std::uint32_t thread = state * 102505021U;  // 102505021 inverts 123456789
  return thread >= 35 && thread < 2147483648U;
}

// A kernel of `geometry`, modelled from the kernels' rules on the C library's
// rand_r and wrong as `error` says; with fault::none, a sound one.
std::int32_t modelled_kernel(kernel_geometry geometry, fault error, std::uint32_t state,
                             std::int32_t points, near_circle_band band) {
  const std::int64_t count = points < 0 ? 0 : points;
  const std::vector<walk::drawn_point> drawn = walk::draw_points(state, count);
  // Where a wrong jump lands: another stream, point for point.
  const std::vector<walk::drawn_point> elsewhere = walk::draw_points(state ^ 0x5BD1E995U, count);
  const walk::stream_shape shape = walk::shape_of(geometry, count);
  const std::int64_t inside_at_most = std::int64_t{band.inside_at_most} +
                                      (error == fault::inside_limit_one_higher ? 1 : 0) -
                                      (error == fault::inside_limit_one_lower ? 1 : 0);
  const std::int64_t outside_above = std::int64_t{band.outside_above} +
                                     (error == fault::outside_limit_one_higher ? 1 : 0) -
                                     (error == fault::outside_limit_one_lower ? 1 : 0);
  const auto capacity = static_cast<std::int64_t>(geometry.batch_capacity);
  std::vector<std::int64_t> near_in_block(static_cast<std::size_t>(shape.blocks()), 0);
  std::int32_t hits = 0;
  for (std::int64_t point = 0; point < count; ++point) {
    walk::drawn_point values = drawn_from_a_wrong_state(error, shape, point)
                                   ? elsewhere[static_cast<std::size_t>(point)]
                                   : drawn[static_cast<std::size_t>(point)];
    if (!shape.in_rounds(point)) {
      hits += walk::inside_the_circle(values) ? 1 : 0;
      continue;
    }
    const std::int64_t coarse = walk::coarse_radius_of(values);
    if (coarse <= inside_at_most) {
      ++hits;
      continue;
    }
    if (coarse > outside_above) {
      continue;
    }
    const std::int64_t near = ++near_in_block[static_cast<std::size_t>(shape.block_of(point))];
    if (error == fault::loses_the_point_that_fills_a_batch && capacity > 0 &&
        near % capacity == 0) {
      continue;
    }
    if (error == fault::exact_test_drops_bit_24_of_x) {
      values.x &= ~(1U << 24U);
    }
    if (error == fault::exact_test_drops_bit_5_of_x) {
      values.x &= ~(1U << 5U);
    }
    hits += walk::inside_the_circle(values) ? 1 : 0;
  }
  const bool off =
      error == fault::off_by_one_everywhere ||
      (error == fault::wrong_only_when_every_point_is_exact && every_point_exact(band)) ||
      (error == fault::wrong_only_from_seeds_past_the_wrap && seed_past_the_wrap(state));
  return hits + (off ? 1 : 0);
}

// The values of a stream, two a point, x first.
std::vector<std::uint32_t> values_of(const std::vector<walk::drawn_point>& drawn) {
  std::vector<std::uint32_t> values;
  for (const walk::drawn_point point : drawn) {
    values.push_back(point.x);
    values.push_back(point.y);
  }
  return values;
}

struct left_over_hits {
  std::int32_t in_rounds;
  std::int32_t gathered;
};

// The hits of one stream left over beyond whole groups: its points in whole
// rounds counted as the kernel counts them, the rest gathered for the exact
// test (`gathered` counts them over the call).

left_over_hits modelled_left_over_stream(kernel_geometry geometry, fault error, std::uint32_t start,
                                         std::int64_t points, near_circle_band band,
                                         std::int64_t& gathered) {
  const auto capacity = static_cast<std::int64_t>(geometry.batch_capacity);
  const walk::stream_shape shape = walk::shape_of(geometry, points);
  const std::vector<walk::drawn_point> drawn = walk::draw_points(start, points);
  left_over_hits hits{0, 0};
  for (std::int64_t point = 0; point < points; ++point) {
    const walk::drawn_point values = drawn[static_cast<std::size_t>(point)];
    if (shape.in_rounds(point)) {
      hits.in_rounds += walk::counted_as_hit(values, band) ? 1 : 0;
      continue;
    }
    const bool lost = error == fault::runs_lose_the_point_that_fills_a_batch && capacity > 0 &&
                      ++gathered % capacity == 0;
    hits.gathered += !lost && walk::inside_the_circle(values) ? 1 : 0;
  }
  return hits;
}

// The hits of one stream of a run's groups, point by point, in the round
// the lanes take each, wrong as `error` says.
std::int32_t modelled_grouped_stream(kernel_geometry geometry, fault error, segment_run run,
                                     std::int64_t stream, bool across_streams,
                                     near_circle_band band) {
  const auto lanes = static_cast<std::int64_t>(geometry.lanes_per_round);
  const auto rounds_per_block = static_cast<std::int64_t>(geometry.rounds_per_block);
  const std::int64_t points = run.points;
  const std::int64_t drawn_stream =
      stream + (error == fault::runs_lanes_filled_a_stream_late ? 1 : 0);
  const auto start = start_of_stream(run, static_cast<std::int32_t>(drawn_stream));
  const std::vector<walk::drawn_point> drawn = walk::draw_points(start, points);
  const std::vector<std::uint32_t> values = values_of(drawn);
  const std::vector<walk::drawn_point> elsewhere = walk::draw_points(start ^ 0x5BD1E995U, points);
  std::int32_t hits = 0;
  for (std::int64_t point = 0; point < points; ++point) {
    const auto at = static_cast<std::size_t>(point);
    if (across_streams && error == fault::runs_point_hits_assigned_across_streams &&
        point != points - 1) {
      continue;  // each point's count replaced the one before
    }
    const std::int64_t round = across_streams ? stream / lanes : point;
    const bool wrong_state =
        (error == fault::runs_wrong_jump_across_streams && across_streams && round >= 1) ||
        (error == fault::runs_wrong_past_the_first_block && !across_streams &&
         rounds_per_block > 0 && round >= rounds_per_block);
    walk::drawn_point point_values = wrong_state ? elsewhere[at] : drawn[at];
    if (across_streams && error == fault::runs_point_placed_a_value_on) {
      point_values = {values[at], values[at + 1]};
    }
    if (walk::goes_to_exact_test(point_values, band) &&
        error == fault::runs_exact_test_wrong_across_streams && across_streams && round >= 1) {
      hits += walk::inside_the_circle(elsewhere[at]) ? 1 : 0;
      continue;
    }
    hits += walk::counted_as_hit(point_values, band) ? 1 : 0;
  }
  return hits;
}

// The entry for runs of a kernel of `geometry`, modelled from its rules on
// the C library's rand_r and wrong as `error` says: whole groups of a
// round's lanes-many streams, either one point of each group's streams a
// lane (where the points are no more than the groups; round r then holds
// the streams of group r) or a stream a lane (round r holds point r), and
// the streams left over each counted as one stream, but for the points that
// fill no round: those of the whole call are gathered for the exact test.
// The lanes' count grows run by run, each run's groups, then each stream
// left over; the gathered points' hits join it at the end.
std::int32_t modelled_runs_kernel(kernel_geometry geometry, fault error,
                                  std::span<const segment_run> runs, near_circle_band band) {
  const auto lanes = static_cast<std::int64_t>(geometry.lanes_per_round);
  std::int64_t gathered = 0;
  std::int32_t in_lanes = 0;
  std::int32_t by_exact_test = 0;
  for (const segment_run run : runs) {
    if (run.points <= 0 || run.streams <= 0) {
      continue;
    }
    const std::int64_t groups = lanes > 1 ? run.streams / lanes : 0;
    const bool across_streams = run.points <= groups;
    std::int32_t in_groups = 0;
    for (std::int64_t stream = 0; stream < groups * lanes; ++stream) {
      if (stream % lanes == 0 && !across_streams &&
          error == fault::runs_group_hits_assigned_a_stream_a_lane) {
        in_groups = 0;  // each group's count replaced the one before
      }
      in_groups += modelled_grouped_stream(geometry, error, run, stream, across_streams, band);
    }
    if (groups > 0) {
      in_lanes = error == fault::runs_groups_hits_assigned ? in_groups : in_lanes + in_groups;
    }
    for (std::int64_t stream = groups * lanes; stream < run.streams; ++stream) {
      if (error == fault::runs_drop_the_streams_left_over) {
        continue;
      }
      const left_over_hits hits = modelled_left_over_stream(
          geometry, error, start_of_stream(run, static_cast<std::int32_t>(stream)), run.points,
          band, gathered);
      in_lanes =
          error == fault::runs_left_over_hits_assigned ? hits.in_rounds : in_lanes + hits.in_rounds;
      by_exact_test += hits.gathered;
    }
  }
  return in_lanes + (error == fault::runs_gathered_hits_skipped ? 0 : by_exact_test);
}

// Stand-ins for three kernels: a counter that runs the model with `error` on
// `faulty` and a sound model on every other path, so that no test here
// depends on the processor.
constexpr std::array<sampler_path, 3> candidates{sampler_path{HWY_AVX3}, sampler_path{HWY_AVX2},
                                                 sampler_path{HWY_SSE4}};

path_counters counter_faulty_on(sampler_path faulty, kernel_geometry geometry, fault error) {
  return {[=](sampler_path path, std::uint32_t state, std::int32_t points, near_circle_band band) {
            return modelled_kernel(geometry, path == faulty ? error : fault::none, state, points,
                                   band);
          },
          [=](sampler_path path, std::span<const segment_run> runs, near_circle_band band) {
            return modelled_runs_kernel(geometry, path == faulty ? error : fault::none, runs, band);
          }};
}

// The geometries of the kernels this processor runs.
std::vector<kernel_geometry> geometries_here() {
  std::vector<kernel_geometry> geometries;
  for (const std::int64_t target : kernel_targets_this_processor_runs()) {
    const std::optional<target_kernels> kernels = kernels_for_target(target);
    if (kernels.has_value()) {
      geometries.push_back(kernels->geometry);
    }
  }
  return geometries;
}

TEST(KernelSelfCheck, RefusesEveryFakeKernelWrongInOneBranch) {
  const std::vector<kernel_geometry> geometries = geometries_here();
  ASSERT_FALSE(geometries.empty());
  for (const kernel_geometry geometry : geometries) {
    const auto label = testing::Message()
                       << geometry.lanes_per_round << " lanes, " << geometry.rounds_per_block
                       << " rounds a block, batch " << geometry.batch_capacity;
    // The model itself, without a fault, is a sound kernel.
    EXPECT_TRUE(path_counts_known_answers(candidates[0],
                                          counter_faulty_on(candidates[0], geometry, fault::none)))
        << label;
    for (const fake_kernel fake : fake_kernels) {
      if (has_the_branch(geometry, fake.error)) {
        EXPECT_FALSE(path_counts_known_answers(
            candidates[0], counter_faulty_on(candidates[0], geometry, fake.error)))
            << fake.name << "; " << label;
      }
    }
  }
}

// The entry for runs on the geometries of every target the build may hold,
// whether or not this processor runs it.
TEST(KernelSelfCheck, RefusesEveryFakeRunsEntryOnEveryVectorLength) {
  for (const kernel_geometry geometry : walk::every_vector_length) {
    EXPECT_TRUE(path_counts_known_answers(candidates[0],
                                          counter_faulty_on(candidates[0], geometry, fault::none)))
        << geometry.lanes_per_round << " lanes";
    for (const fake_kernel fake : fake_kernels) {
      if (of_the_runs_entry(fake.error)) {
        EXPECT_FALSE(path_counts_known_answers(
            candidates[0], counter_faulty_on(candidates[0], geometry, fake.error)))
            << fake.name << "; " << geometry.lanes_per_round << " lanes, "
            << geometry.rounds_per_block << " rounds a block";
      }
    }
  }
}

TEST(KernelSelfCheck, RefusesAFaultyKernelAndTakesTheNextBest) {
  constexpr kernel_geometry geometry{64, 256, 1024};
  for (const fake_kernel fake : fake_kernels) {
    EXPECT_EQ(first_sound_path(candidates, counter_faulty_on(candidates[0], geometry, fake.error)),
              candidates[1])
        << fake.name;
    EXPECT_EQ(first_sound_path(candidates, counter_faulty_on(candidates[1], geometry, fake.error)),
              candidates[0])
        << fake.name;
  }
}

TEST(KernelSelfCheck, FallsBackToThePlainLoopWhenNoKernelPasses) {
  static constexpr kernel_geometry geometry{64, 256, 1024};
  const path_counters always_wrong{
      [](sampler_path, std::uint32_t state, std::int32_t points, near_circle_band band) {
        return modelled_kernel(geometry, fault::off_by_one_everywhere, state, points, band);
      },
      [](sampler_path, std::span<const segment_run> runs, near_circle_band band) {
        return modelled_runs_kernel(geometry, fault::none, runs, band);
      }};
  EXPECT_EQ(first_sound_path(candidates, always_wrong), sampler_path::plain_loop);
  EXPECT_EQ(first_sound_path({}, always_wrong), sampler_path::plain_loop);
}

TEST(KernelSelfCheck, EveryKernelOfThisProcessorPassesAndTheFastestIsChosen) {
  const std::vector<sampler_path> kernels = kernel_paths();
  ASSERT_FALSE(kernels.empty());
  for (const sampler_path path : kernels) {
    EXPECT_TRUE(path_counts_known_answers(path, {count_stream_hits, count_runs_hits})) << path;
  }
  EXPECT_EQ(choose_sampler_path(rand_r), kernels.front());
}

}  // namespace
}  // namespace quorvane
