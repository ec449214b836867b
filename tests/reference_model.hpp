#pragma once

// An independent, deliberately plain model of a whole run, written from the
// rules rather than from the library: thread t of a team of T starts its
// rand_r state at t * 123456789 (mod 2^32), draws npoints / T samples plus
// one more when t < npoints % T, two rand_r values per sample (x first),
// each divided by 2147483647.0, and counts x*x + y*y <= 1.0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace reference {

inline std::int32_t stream_hits(unsigned int state, std::int32_t samples) {
  std::int32_t hits = 0;
  for (std::int32_t i = 0; i < samples; ++i) {
    const double x = static_cast<double>(rand_r(&state)) / 2147483647.0;
    const double y = static_cast<double>(rand_r(&state)) / 2147483647.0;
    if (x * x + y * y <= 1.0) {
      ++hits;
    }
  }
  return hits;
}

inline std::int32_t run_hits(std::int32_t npoints, std::int32_t team) {
  std::int32_t hits = 0;
  // A thread numbered at or past npoints draws nothing (npoints / team is 0
  // and the extra samples go to lower numbers), so the loop stops there:
  // teams near 2^31 then cost no more than their samples.
  for (std::int32_t thread = 0; thread < team && thread < npoints; ++thread) {
    const unsigned int seed = static_cast<unsigned int>(thread) * 123456789U;
    const std::int32_t samples = npoints / team + (thread < npoints % team ? 1 : 0);
    hits += stream_hits(seed, samples);
  }
  return hits;
}

// The three report lines for a run that counted `hits` of `npoints`.
inline std::string report(std::int32_t npoints, std::int32_t hits) {
  const double estimate = static_cast<double>(hits) / static_cast<double>(npoints) * 4.0;
  std::array<char, 128> text{};
  const int length =
      std::snprintf(text.data(), text.size(), "npoints: %8d\nhits:    %8d\npi_est:  %f\n", npoints,
                    hits, estimate);
  return {text.data(), static_cast<std::size_t>(length)};
}

}  // namespace reference
