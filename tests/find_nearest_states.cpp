// Searches all 2^32 states of rand_r for the points that land nearest the
// circle: for each state, the point its next two calls draw, and its
// distance X^2 + Y^2 - M^2 (M = 2^31 - 1) from the circle in integers.  Every
// point of every stream is some state's first point, so this bounds how near
// any run comes to the circle: none within the rounding margin of the exact
// test, and the states printed are those where a fault of one low bit in the
// exact test's assembly of a value is most likely to turn the decision.
//
//   quorvane_find_nearest_states [COUNT]   prints the COUNT (default 8) nearest on each side
// About 12 s on 8 cores.

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::int64_t max_value = 2147483647;
constexpr std::int64_t max_squared = max_value * max_value;

struct near_point {
  std::uint32_t state;
  std::int64_t excess;  // X^2 + Y^2 - M^2
};

void keep_nearest(std::vector<near_point>& kept, std::size_t count) {
  std::ranges::sort(kept, [](const near_point& a, const near_point& b) {
    return std::abs(a.excess) < std::abs(b.excess);
  });
  if (kept.size() > count) {
    kept.resize(count);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8;
  std::vector<near_point> inside;
  std::vector<near_point> outside;
#pragma omp parallel
  {
    std::vector<near_point> mine_inside;
    std::vector<near_point> mine_outside;
#pragma omp for schedule(static)
    for (std::int64_t start = 0; start < (std::int64_t{1} << 32U); ++start) {
      auto state = static_cast<unsigned int>(start);
      const std::int64_t x = rand_r(&state);
      const std::int64_t y = rand_r(&state);
      const std::int64_t excess = x * x + y * y - max_squared;
      auto& side = excess <= 0 ? mine_inside : mine_outside;
      if (side.size() < count || std::abs(excess) < std::abs(side.back().excess)) {
        side.push_back({static_cast<std::uint32_t>(start), excess});
        keep_nearest(side, count);
      }
    }
#pragma omp critical
    {
      inside.insert(inside.end(), mine_inside.begin(), mine_inside.end());
      outside.insert(outside.end(), mine_outside.begin(), mine_outside.end());
    }
  }
  keep_nearest(inside, count);
  keep_nearest(outside, count);
  for (const auto* side : {&inside, &outside}) {
    for (const near_point& point : *side) {
      std::printf("  {%uU, %lld},\n", point.state, static_cast<long long>(point.excess));
    }
  }
  return 0;
}
