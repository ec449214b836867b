// Finds the streams of the start-up check's table (src/path_check_streams.hpp)
// and prints their rows, hits included, by a route of its own: the C
// library's rand_r in plain loops, sharing no code with the program.
//
//  * For the proven band, the first state whose very first point lies in a
//    cell next to a sure limit and is decided against the verdict beyond it:
//    coarse radius R = 16360 (one past the sure hits) yet outside the circle,
//    and R = 16383 (the last cell before the sure misses) yet inside.  A
//    kernel whose limit is off by one in the unsafe direction counts such a
//    point wrongly.  Searched over all 2^32 states, in parallel; every point
//    of every stream is some state's first, so where none is found no stream
//    can tell such a kernel (today: none for R = 16360).
//  * For the other rows, the first thread seed past the 32-bit wrap whose stream
//    meets all four cells at its band's limits (R = inside_at_most, +1,
//    outside_above, +1) among the points every kernel draws in whole rounds;
//    the narrowed bands are wrong on purpose, so that an off-by-one limit
//    shows whichever way it errs.
//
//   quorvane_find_check_streams            prints the rows
// About 10 s on 8 cores (the 2^32-state search), over a minute on one.

#include <omp.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct band {
  std::int64_t inside_at_most;
  std::int64_t outside_above;
};

struct point {
  std::uint32_t x;
  std::uint32_t y;
};

point draw(unsigned int& state) {
  const auto x = static_cast<std::uint32_t>(rand_r(&state));
  const auto y = static_cast<std::uint32_t>(rand_r(&state));
  return {x, y};
}

std::int64_t coarse_radius(point p) {
  const std::int64_t x_top = p.x >> 20U;
  const std::int64_t y_top = p.y >> 20U;
  return x_top * x_top / 256 + y_top * y_top / 256;
}

bool inside(point p) {
  const double x = static_cast<double>(p.x) / 2147483647.0;
  const double y = static_cast<double>(p.y) / 2147483647.0;
  return x * x + y * y <= 1.0;
}

// What a kernel must count with `limits`: sure hits and misses by R alone,
// the rest by the exact test.
std::int64_t hits_with_band(unsigned int state, std::int64_t points, band limits) {
  std::int64_t hits = 0;
  for (std::int64_t drawn = 0; drawn < points; ++drawn) {
    const point p = draw(state);
    const std::int64_t radius = coarse_radius(p);
    const bool near = radius > limits.inside_at_most && radius <= limits.outside_above;
    hits += radius <= limits.inside_at_most || (near && inside(p)) ? 1 : 0;
  }
  return hits;
}

void print_row(std::uint32_t state, std::int64_t points, band limits, const char* why) {
  std::printf("    {%uU, %lld, {%lld, %lld}, %lld},  // %s\n", state,
              static_cast<long long>(points), static_cast<long long>(limits.inside_at_most),
              static_cast<long long>(limits.outside_above),
              static_cast<long long>(hits_with_band(state, points, limits)), why);
}

// The lowest state whose first point has coarse radius `radius` and lies
// inside the circle or not as `want_inside` says; 2^32 when there is none.
std::uint64_t first_witness(std::int64_t radius, bool want_inside) {
  std::uint64_t found = std::uint64_t{1} << 32U;
#pragma omp parallel for reduction(min : found) schedule(static)
  for (std::int64_t start = 0; start < (std::int64_t{1} << 32U); ++start) {
    auto state = static_cast<unsigned int>(start);
    const point p = draw(state);
    if (coarse_radius(p) == radius && inside(p) == want_inside) {
      found = std::min<std::uint64_t>(found, static_cast<std::uint64_t>(start));
    }
  }
  return found;
}

bool meets_limits(std::uint32_t start, band limits, std::int64_t within) {
  const std::array<std::int64_t, 4> cells{limits.inside_at_most, limits.inside_at_most + 1,
                                          limits.outside_above, limits.outside_above + 1};
  std::array<bool, 4> met{};
  unsigned int state = start;
  for (std::int64_t drawn = 0; drawn < within; ++drawn) {
    const std::int64_t radius = coarse_radius(draw(state));
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
      met[cell] = met[cell] || radius == cells[cell];
    }
  }
  return met[0] && met[1] && met[2] && met[3];
}

// Thread seeds from thread 35 on, the first whose product wraps past 2^32.
std::uint32_t first_meeting_limits(band limits, std::int64_t within) {
  std::uint32_t thread = 35;
  while (!meets_limits(thread * 123456789U, limits, within)) {
    ++thread;
  }
  return thread * 123456789U;
}

}  // namespace

// The points of a row that every kernel of up to 256 lanes a round draws in
// whole rounds, not in its tail.
constexpr std::int64_t in_rounds(std::int64_t points) { return points - 255; }

int main() {
  constexpr band proven{16359, 16383};
  // A long stream over more than two blocks of the widest kernels, a band that
  // sends about half of the points to the exact test: each from the first
  // state that also meets its band's limit cells.
  constexpr std::int64_t long_points = 41651;
  print_row(first_meeting_limits(proven, in_rounds(long_points)), long_points, proven,
            "blocks, a partial block, a tail");
  constexpr band half_exact{11718, 19531};
  constexpr std::int64_t half_points = 4099;
  print_row(first_meeting_limits(half_exact, in_rounds(half_points)), half_points, half_exact,
            "half the points exact");
  // Every point exact: the batch fills whatever the block.
  print_row(0xFFFFFFFFU, 2053, band{-1, 2147483647}, "every point exact");
  constexpr std::int64_t witness_points = 1031;
  struct witness {
    std::int64_t radius;
    bool inside;
    const char* what;
  };
  for (const witness wanted : {witness{proven.inside_at_most + 1, false, "R = 16360, outside"},
                               witness{proven.outside_above, true, "R = 16383, inside"}}) {
    const std::uint64_t start = first_witness(wanted.radius, wanted.inside);
    if (start >> 32U != 0) {
      // Then no stream meets such a point at all: every point is some state's first.
      std::printf("    // no state's first point: %s\n", wanted.what);
    } else {
      print_row(static_cast<std::uint32_t>(start), witness_points, proven, wanted.what);
    }
  }
  // The first points nearest the circle of all 2^32 states' (from
  // quorvane_near_circle_search), inside and outside it: a wrong low bit in
  // the exact test's assembly of a value turns them first.  Every point goes
  // to the exact test, so that the batch fills and these are decided in
  // vectors, not among the few left over, which are decided one by one.
  constexpr band every_point{-1, 2147483647};
  print_row(2205886684U, witness_points, every_point, "nearest inside: -51615803864");
  print_row(2206062277U, witness_points, every_point, "nearest outside: 83143590092");
  // Both limits beyond the circle (every R there is a miss): an inside limit
  // off by one either way turns a point.  Both within it: the same for the
  // outside limit.  The limits stay 50 apart, so every kernel's verdicts can
  // hold the distance between them.
  constexpr std::int64_t narrow_points = 2053;
  for (const band limits : {band{16400, 16450}, band{16300, 16350}}) {
    print_row(first_meeting_limits(limits, in_rounds(narrow_points)), narrow_points, limits,
              "meets the four limit cells");
  }
  return 0;
}
