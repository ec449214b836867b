// Walks all 2^32 states of rand_r's generator and reports the points that
// land close to the circle: those whose X^2 + Y^2 lies within the rounding
// margin of M^2 (where the integer test must defer to the double-precision
// one), and the closest of all.  Each state is taken as the state before a
// point, so every point any stream can draw is seen.  A point's values
// depend on the state's 27 low bits only (a generator's low bits never
// depend on its higher ones, and no value uses a bit above bit 26), so each
// point is drawn from 32 states; the closest are listed once each, with the
// first state that draws them.  Not run by the tests: it takes seconds on
// many cores (2.7 s on 8 cores of an AMD EPYC), minutes on one.
//
//   quorvane_near_circle_search [closest-to-list]

#include <omp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "quarter_circle.hpp"
#include "rand_r_generator.hpp"

namespace {

struct near_point {
  std::uint32_t state;  // before the point's first rand_r call
  std::uint32_t x_value;
  std::uint32_t y_value;
  std::int64_t excess;  // X^2 + Y^2 - M^2
};

std::uint64_t distance(const near_point& point) {
  return static_cast<std::uint64_t>(point.excess < 0 ? -point.excess : point.excess);
}

bool closer(const near_point& a, const near_point& b) {
  return distance(a) != distance(b) ? distance(a) < distance(b) : a.state < b.state;
}

near_point point_at(std::uint32_t state) {
  const quorvane::point_values values =
      quorvane::values_from_x_first_state(quorvane::apply(quorvane::to_first_state_of_x, state));
  const auto sum = std::uint64_t{values.x} * values.x + std::uint64_t{values.y} * values.y;
  return {state, values.x, values.y, static_cast<std::int64_t>(sum) - quorvane::max_value_squared};
}

// The `keep` closest points of the states [first, last), and how many lie
// within the margin.
struct search_result {
  std::vector<near_point> closest;
  std::uint64_t within_margin = 0;
};

void keep_closest(std::vector<near_point>& closest, std::size_t keep) {
  std::ranges::sort(closest, closer);
  if (closest.size() > keep) {
    closest.resize(keep);
  }
}

search_result search(std::uint64_t first, std::uint64_t last, std::size_t keep) {
  search_result result;
  std::uint64_t worst_kept = ~std::uint64_t{0};
  for (std::uint64_t state = first; state < last; ++state) {
    const near_point point = point_at(static_cast<std::uint32_t>(state));
    const std::uint64_t away = distance(point);
    result.within_margin += away <= quorvane::rounding_margin ? 1 : 0;
    if (away < worst_kept || result.closest.size() < keep) {
      result.closest.push_back(point);
      if (result.closest.size() >= 4 * keep) {
        keep_closest(result.closest, keep);
        worst_kept = distance(result.closest.back());
      }
    }
  }
  keep_closest(result.closest, keep);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t keep = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10;
  constexpr std::uint64_t all_states = std::uint64_t{1} << 32;
  constexpr std::uint64_t slices = 4096;  // many more than threads, so that all finish together
  const auto started = std::chrono::steady_clock::now();
  std::vector<search_result> results(slices);
#pragma omp parallel for schedule(dynamic)
  for (std::uint64_t slice = 0; slice < slices; ++slice) {
    results[slice] =
        search(slice * (all_states / slices), (slice + 1) * (all_states / slices), keep);
  }
  search_result total;
  for (const search_result& result : results) {
    total.within_margin += result.within_margin;
    total.closest.insert(total.closest.end(), result.closest.begin(), result.closest.end());
  }
  // Each point's 32 states fall in 32 different slices.
  keep_closest(total.closest, 32 * keep);
  const auto same_point = [](const near_point& a, const near_point& b) {
    return a.x_value == b.x_value && a.y_value == b.y_value;
  };
  std::vector<near_point> distinct;
  for (const near_point& point : total.closest) {
    if (std::ranges::none_of(distinct,
                             [&](const near_point& seen) { return same_point(seen, point); }) &&
        distinct.size() < keep) {
      distinct.push_back(point);
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

  std::printf("states searched:        %llu\n", static_cast<unsigned long long>(all_states));
  std::printf("rounding margin:        %lld\n", static_cast<long long>(quorvane::rounding_margin));
  std::printf("within the margin:      %llu\n",
              static_cast<unsigned long long>(total.within_margin));
  std::printf("threads:                %d\n", omp_get_max_threads());
  std::printf("seconds:                %.2f\n", took.count());
  std::printf(
      "closest points (first state before the point, X, Y, X^2 + Y^2 - M^2, decided by "
      "doubles):\n");
  for (const near_point& point : distinct) {
    std::printf("  %10u  %10u  %10u  %+20lld  %s\n", point.state, point.x_value, point.y_value,
                static_cast<long long>(point.excess),
                quorvane::hit_by_doubles(point.x_value, point.y_value) ? "hit" : "miss");
  }
  return 0;
}
