#pragma once

// A way one thread can count the hits of its stream: the plain loop, or
// the lane kernel of one Highway target.

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace quorvane {

// The plain loop, or the lane kernel compiled for one Highway target.
struct sampler_path {
  std::int64_t target;  // a Highway target bit (HWY_AVX2, ...); 0 for the plain loop

  static const sampler_path plain_loop;

  friend constexpr bool operator==(sampler_path, sampler_path) = default;
};

inline constexpr sampler_path sampler_path::plain_loop{0};

// "plain_loop", or Highway's name of the target ("AVX2", "SSE4", "SCALAR", ...).
std::string_view path_name(sampler_path path);

// The path's name, so that test output and listings show it.
std::ostream& operator<<(std::ostream& out, sampler_path path);

}  // namespace quorvane
