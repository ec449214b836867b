#pragma once

// The ways one thread can count the hits of its stream, and the choice
// between them, made at run time from the processor and the C library.

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "circle_test.hpp"
#include "generator_self_check.hpp"

namespace quorvane {

enum class sampler_path { literal, sse2, avx2 };

std::string_view path_name(sampler_path path);

// The path's name, so that test output and listings show it.
std::ostream& operator<<(std::ostream& out, sampler_path path);

// Whether this processor can run `path`.
bool processor_runs(sampler_path path);

// The fastest path this processor runs; the literal loop when the inlined
// generator does not reproduce the C library's rand_r.
sampler_path fastest_path(bool generator_verified);

// fastest_path() after checking the generator against `platform`.
sampler_path choose_sampler_path(rand_r_function platform);

// The hits of `points` samples from the stream at `state`, by `path`.  The
// lane kernels hand points in `band` to the exact test; the literal loop
// decides every point exactly.
std::int32_t count_stream_hits(sampler_path path, std::uint32_t state, std::int32_t points,
                               near_circle_band band = proven_band);

}  // namespace quorvane
