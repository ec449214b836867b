// Writes the run rows of the start-up check's table (check_runs in
// src/path_check_streams.hpp), and checks the stored ones against what it
// writes.  Each row is a shape, runs of consecutive thread numbers' streams of
// a given length, placed at the first thread numbers from its starting one at
// which the points have the property the row is there for on every vector
// length the build may hold (walk::every_vector_length): near points past the
// first block in the way the row fills the lanes, or a hit as the point that
// fills the exact test's batch.  The seeds come from thread_seed() and the
// band from proven_band, so that a change of the seed rule, the band or a
// geometry is redone by running this tool.  Hits are counted by walking the
// streams with the C library's rand_r, sharing no code with the kernels.
//
//   quorvane_find_check_runs           prints the rows
//   quorvane_find_check_runs --check   fails unless the stored rows are those it prints
// Well under a second.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernel_walk.hpp"
#include "kernels/stream_run.hpp"
#include "path_check_streams.hpp"
#include "quarter_circle.hpp"
#include "team_split.hpp"

namespace quorvane {
namespace {

// The property a row is there for, beyond its shape (which the branch walk
// of path_check_streams_test.cpp proves).
enum class reason {
  near_past_a_block_across_streams,  // one point of many streams a round
  near_past_a_block_a_stream_a_lane,
  batch_filled_by_a_hit,  // of the points that fill no round, in the call's order
  shape_alone,
};

// `streams` consecutive thread numbers from `first_thread` + `offset`, each
// drawing `points`.
struct run_shape {
  std::int32_t offset;
  std::int32_t streams;
  std::int32_t points;
};

struct row_plan {
  std::int32_t first_thread;  // where the search starts
  std::vector<run_shape> shape;
  reason why;
  std::string_view what;
};

// Order and shapes as in check_runs.
const std::array<row_plan, 4> row_plans{{
    {7, {{0, 20029, 1}}, reason::near_past_a_block_across_streams, "of a huge team"},
    {100, {{0, 260, 280}}, reason::near_past_a_block_a_stream_a_lane, ""},
    // 15 streams of 15 points each: on any vector length (16 lanes a round or
    // more) no group and no round, so that all 1125 points are gathered for
    // the exact test and fill its batch once.
    {500,
     {{0, 15, 15}, {100, 15, 15}, {200, 15, 15}, {300, 15, 15}, {400, 15, 15}},
     reason::batch_filled_by_a_hit,
     "in one call"},
    // On 256 lanes a round or fewer, the first run fills two or more groups,
    // one point of each group's streams at a time; the second two or more
    // groups, a stream a lane, and leaves 5 streams over.
    {1000, {{0, 512, 2}, {2000, 517, 40}}, reason::shape_alone, "in one call"},
}};

using run_list = std::array<stream_run, 5>;

run_list runs_at(const row_plan& plan, std::int32_t first_thread) {
  run_list runs{no_run, no_run, no_run, no_run, no_run};
  for (std::size_t at = 0; at < plan.shape.size(); ++at) {
    const run_shape part = plan.shape.at(at);
    const std::int32_t thread = first_thread + part.offset;
    runs.at(at) = {thread_seed(thread), thread_seed(thread + 1) - thread_seed(thread), part.streams,
                   part.points};
  }
  return runs;
}

struct run_in_lanes {
  std::int64_t grouped_streams;  // in whole groups of a round's lanes-many streams
  bool across_streams;           // one point of many streams a round, else a stream a lane
};

run_in_lanes in_lanes(kernel_geometry geometry, stream_run run) {
  const auto lanes = static_cast<std::int64_t>(geometry.lanes_per_round);
  const std::int64_t groups = run.points > 0 ? run.streams / lanes : 0;
  return {groups * lanes, run.points <= groups};
}

// Whether a point of the runs' groups, filled into the lanes the way
// `across_streams` says, goes to the exact test after the first block.
bool near_past_a_block(kernel_geometry geometry, std::span<const stream_run> runs,
                       near_circle_band band, bool across_streams) {
  const auto lanes = static_cast<std::int64_t>(geometry.lanes_per_round);
  const auto rounds_per_block = static_cast<std::int64_t>(geometry.rounds_per_block);
  for (const stream_run run : runs) {
    const run_in_lanes filled = in_lanes(geometry, run);
    if (filled.across_streams != across_streams) {
      continue;
    }
    for (std::int64_t stream = 0; stream < filled.grouped_streams; ++stream) {
      const std::vector<walk::drawn_point> drawn =
          walk::draw_points(start_of_stream(run, static_cast<std::int32_t>(stream)), run.points);
      for (std::int64_t point = 0; point < run.points; ++point) {
        const std::int64_t round = across_streams ? stream / lanes : point;
        if (round >= rounds_per_block &&
            walk::goes_to_exact_test(drawn[static_cast<std::size_t>(point)], band)) {
          return true;
        }
      }
    }
  }
  return false;
}

// The point that fills the exact test's batch with the points that fill no
// round (those of the streams left over beyond whole groups, in the order of
// the call), where they fill it.
std::optional<walk::drawn_point> point_filling_the_batch(kernel_geometry geometry,
                                                         std::span<const stream_run> runs) {
  const auto capacity = static_cast<std::int64_t>(geometry.batch_capacity);
  std::int64_t gathered = 0;
  for (const stream_run run : runs) {
    const run_in_lanes filled = in_lanes(geometry, run);
    const walk::stream_shape shape = walk::shape_of(geometry, run.points);
    for (std::int64_t stream = filled.grouped_streams; stream < run.streams; ++stream) {
      const std::vector<walk::drawn_point> drawn =
          walk::draw_points(start_of_stream(run, static_cast<std::int32_t>(stream)), run.points);
      for (std::int64_t point = shape.points_in_rounds; point < run.points; ++point) {
        if (++gathered == capacity) {
          return drawn[static_cast<std::size_t>(point)];
        }
      }
    }
  }
  return std::nullopt;
}

bool has_its_property(reason why, kernel_geometry geometry, std::span<const stream_run> runs,
                      near_circle_band band) {
  switch (why) {
    case reason::near_past_a_block_across_streams:
      return near_past_a_block(geometry, runs, band, true);
    case reason::near_past_a_block_a_stream_a_lane:
      return near_past_a_block(geometry, runs, band, false);
    case reason::batch_filled_by_a_hit: {
      const std::optional<walk::drawn_point> filling = point_filling_the_batch(geometry, runs);
      return filling.has_value() && walk::inside_the_circle(*filling);
    }
    case reason::shape_alone:
      return true;
  }
  return false;
}

bool has_its_property_everywhere(reason why, std::span<const stream_run> runs,
                                 near_circle_band band) {
  return std::ranges::all_of(walk::every_vector_length, [&](kernel_geometry geometry) {
    return has_its_property(why, geometry, runs, band);
  });
}

// What a sound kernel counts for the runs with `band`.
std::int32_t hits_of(std::span<const stream_run> runs, near_circle_band band) {
  std::int32_t hits = 0;
  for (const stream_run run : runs) {
    for (std::int32_t stream = 0; stream < run.streams; ++stream) {
      for (const walk::drawn_point point :
           walk::draw_points(start_of_stream(run, stream), run.points)) {
        hits += walk::counted_as_hit(point, band) ? 1 : 0;
      }
    }
  }
  return hits;
}

struct written_row {
  std::int32_t first_thread;
  check_run row;
};

// The first placement from the plan's starting thread with its property; none
// within a million threads ends the tool.
std::optional<written_row> row_of(const row_plan& plan) {
  constexpr std::int32_t search_length = 1000000;
  for (std::int32_t thread = plan.first_thread; thread < plan.first_thread + search_length;
       ++thread) {
    const run_list runs = runs_at(plan, thread);
    if (has_its_property_everywhere(plan.why, runs, proven_band)) {
      return written_row{thread, {runs, proven_band, hits_of(runs, proven_band)}};
    }
  }
  return std::nullopt;
}

std::string comment_of(const row_plan& plan, const written_row& written) {
  std::string text = "Threads ";
  for (std::size_t at = 0; at < plan.shape.size(); ++at) {
    const run_shape part = plan.shape.at(at);
    const std::int32_t first = written.first_thread + part.offset;
    const bool last_of_its_length =
        at + 1 == plan.shape.size() || plan.shape.at(at + 1).points != part.points;
    text += std::to_string(first) + " to " + std::to_string(first + part.streams - 1);
    if (last_of_its_length) {
      text +=
          ", " + std::to_string(part.points) + (part.points == 1 ? " point" : " points") + " each";
    }
    text += at + 1 == plan.shape.size() ? "" : (last_of_its_length ? ", then " : ", ");
  }
  text += plan.what.empty() ? "" : ", " + std::string(plan.what);
  switch (plan.why) {
    case reason::near_past_a_block_across_streams:
      text +=
          "; near points past the first block, one point of many streams a round, on every vector "
          "length";
      break;
    case reason::near_past_a_block_a_stream_a_lane:
      text += "; near points past the first block, a stream a lane, on every vector length";
      break;
    case reason::batch_filled_by_a_hit:
      text += "; the point that fills the batch is a hit on every vector length";
      break;
    case reason::shape_alone:
      break;
  }
  return text + ".";
}

void print_row(const row_plan& plan, const written_row& written) {
  std::printf("    // %s\n    {{{", comment_of(plan, written).c_str());
  for (std::size_t at = 0; at < written.row.runs.size(); ++at) {
    const stream_run run = written.row.runs.at(at);
    std::printf(at == 0 ? "" : ", ");
    if (run.streams == 0) {
      std::printf("no_run");
    } else {
      std::printf("{%uU, %uU, %d, %d}", run.first_state, run.state_stride, run.streams, run.points);
    }
  }
  std::printf("}}, proven_band, %d},\n", written.row.hits);
}

bool same_runs(const run_list& a, const run_list& b) {
  for (std::size_t at = 0; at < a.size(); ++at) {
    if (a.at(at).first_state != b.at(at).first_state ||
        a.at(at).state_stride != b.at(at).state_stride || a.at(at).streams != b.at(at).streams ||
        a.at(at).points != b.at(at).points) {
      return false;
    }
  }
  return true;
}

bool same_row(const check_run& a, const check_run& b) {
  return same_runs(a.runs, b.runs) && a.band.inside_at_most == b.band.inside_at_most &&
         a.band.outside_above == b.band.outside_above && a.hits == b.hits;
}

// Whether every stored row has its property and is the row the tool writes.
bool stored_rows_hold() {
  if (check_runs.size() != row_plans.size()) {
    std::printf("%zu stored rows, %zu written\n", check_runs.size(), row_plans.size());
    return false;
  }
  bool hold = true;
  for (std::size_t at = 0; at < row_plans.size(); ++at) {
    const row_plan& plan = row_plans.at(at);
    const check_run& stored = check_runs.at(at);
    if (!has_its_property_everywhere(plan.why, stored.runs, stored.band)) {
      std::printf("stored row %zu has lost the property it is there for\n", at);
      hold = false;
    }
    const std::optional<written_row> written = row_of(plan);
    if (!written.has_value() || !same_row(stored, written->row)) {
      std::printf("stored row %zu is not the row this tool writes\n", at);
      hold = false;
    }
  }
  return hold;
}

int write_rows() {
  for (const row_plan& plan : row_plans) {
    const std::optional<written_row> written = row_of(plan);
    if (!written.has_value()) {
      std::printf("no placement of the row from thread %d has its property\n", plan.first_thread);
      return 1;
    }
    print_row(plan, *written);
  }
  return 0;
}

}  // namespace
}  // namespace quorvane

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  if (arguments.size() == 2 && std::string_view(arguments[1]) == "--check") {
    return quorvane::stored_rows_hold() ? 0 : 1;
  }
  return quorvane::write_rows();
}
