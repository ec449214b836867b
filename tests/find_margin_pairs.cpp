// Finds the pairs of rand_r values (X, Y) near the circle where the
// double-precision test (x = X / 2147483647.0, y likewise, x*x + y*y <= 1.0)
// and the integer test X^2 + Y^2 <= M^2 (M = 2^31 - 1) disagree, and prints
// those farthest from the circle, |X^2 + Y^2 - M^2| largest: the integers may
// decide a pair only beyond that distance, which bounds the rounding margin
// from below.  For every X in 0 .. M it tries each Y within `reach` of the
// circle (|X^2 + Y^2 - M^2| <= reach), in parallel.
//
//   quorvane_find_margin_pairs [COUNT]   prints the COUNT (default 12) farthest pairs
// About 2.5 s on 8 cores.

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::int64_t max_value = 2147483647;
constexpr std::int64_t max_squared = max_value * max_value;
// Well past the margin the program keeps, so that a pair beyond it would show.
constexpr std::int64_t reach = 8192;

struct disagreement {
  std::int64_t x;
  std::int64_t y;
  std::int64_t excess;  // X^2 + Y^2 - M^2
};

bool hit_in_doubles(std::int64_t x_value, std::int64_t y_value) {
  const double x = static_cast<double>(x_value) / 2147483647.0;
  const double y = static_cast<double>(y_value) / 2147483647.0;
  return x * x + y * y <= 1.0;
}

// The largest Y with X^2 + Y^2 <= M^2.
std::int64_t last_y_inside(std::int64_t x) {
  const std::int64_t room = max_squared - x * x;
  auto y = static_cast<std::int64_t>(std::sqrt(static_cast<double>(room)));
  while (y * y > room) {
    --y;
  }
  while ((y + 1) * (y + 1) <= room) {
    ++y;
  }
  return y;
}

void keep_farthest(std::vector<disagreement>& kept, std::size_t count) {
  std::ranges::sort(kept, [](const disagreement& a, const disagreement& b) {
    return std::abs(a.excess) > std::abs(b.excess);
  });
  if (kept.size() > count) {
    kept.resize(count);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 12;
  std::vector<disagreement> farthest;
  std::int64_t total = 0;
#pragma omp parallel reduction(+ : total)
  {
    std::vector<disagreement> mine;
#pragma omp for schedule(dynamic, 1 << 20)
    for (std::int64_t x = 0; x <= max_value; ++x) {
      const std::int64_t edge = last_y_inside(x);
      // Down from the edge, then up from just past it, while within reach.
      for (std::int64_t y = edge; y >= 0 && max_squared - (x * x + y * y) <= reach; --y) {
        if (!hit_in_doubles(x, y)) {
          mine.push_back({x, y, x * x + y * y - max_squared});
        }
      }
      for (std::int64_t y = edge + 1; y <= max_value && x * x + y * y - max_squared <= reach; ++y) {
        if (hit_in_doubles(x, y)) {
          mine.push_back({x, y, x * x + y * y - max_squared});
        }
      }
      if (mine.size() > 4 * count + 1024) {
        total += static_cast<std::int64_t>(mine.size());
        keep_farthest(mine, count);
        total -= static_cast<std::int64_t>(mine.size());
      }
    }
    total += static_cast<std::int64_t>(mine.size());
#pragma omp critical
    farthest.insert(farthest.end(), mine.begin(), mine.end());
  }
  keep_farthest(farthest, count);
  std::printf("%lld pairs disagree within %lld of M^2; the farthest:\n",
              static_cast<long long>(total), static_cast<long long>(reach));
  for (const disagreement& pair : farthest) {
    std::printf("  {%lldU, %lldU},  // X^2 + Y^2 - M^2 = %lld, doubles say %s\n",
                static_cast<long long>(pair.x), static_cast<long long>(pair.y),
                static_cast<long long>(pair.excess), pair.excess > 0 ? "hit" : "miss");
  }
  return 0;
}
