#pragma once

// The ways one thread can count the hits of its stream, and the choice
// between them, made at run time from the processor and the C library.

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>
#include <vector>

#include "generator_self_check.hpp"
#include "kernels/segment_run.hpp"
#include "quarter_circle.hpp"

namespace quorvane {

// The literal loop, or the lane kernel compiled for one Highway target.
struct sampler_path {
  std::int64_t target;  // a Highway target bit (HWY_AVX2, ...); 0 for the literal loop

  static const sampler_path literal;

  friend constexpr bool operator==(sampler_path, sampler_path) = default;
};

inline constexpr sampler_path sampler_path::literal{0};

// "literal", or Highway's name of the target ("AVX2", "SSE4", "SCALAR", ...).
std::string_view path_name(sampler_path path);

// The path's name, so that test output and listings show it.
std::ostream& operator<<(std::ostream& out, sampler_path path);

// Whether this build holds `path` and this processor can run it.
bool processor_runs(sampler_path path);

// The kernel paths this processor runs, fastest first; the literal loop is
// not among them.
std::vector<sampler_path> kernel_paths();

// The fastest kernel path that passes its known-answer check on this
// processor; the literal loop when the inlined generator does not reproduce
// the C library's rand_r, or when no kernel passes.
sampler_path fastest_path(bool generator_verified);

// fastest_path() after checking the generator against `platform`.
sampler_path choose_sampler_path(rand_r_function platform);

// The fewest points a stream needs before the fastest kernel this processor
// runs draws it in lanes, and the fewest streams that share its lanes: one
// round's lanes.  The largest int32 where there is no kernel.
std::int32_t lanes_of_fastest_kernel();

// The path for a run of `npoints` samples on a team of `team`:
// choose_sampler_path(), unless the fastest kernel would draw none of them in
// lanes (no stream as long as a round and fewer streams than a round's
// lanes), where the literal loop is taken without checking the generator and
// the kernels.  (Slower kernels with shorter rounds, the one-lane scalar one
// among them, draw such runs no faster.)
sampler_path path_for_run(std::int32_t npoints, std::int32_t team, rand_r_function platform);

// The hits of `points` samples from the stream at `state`, by `path`.  The
// lane kernels hand points in `band` to the exact test; the literal loop
// decides every point exactly.
std::int32_t count_stream_hits(sampler_path path, std::uint32_t state, std::int32_t points,
                               near_circle_band band = proven_band);

// The hits of every stream of `runs` together, by `path`: what a runtime
// thread counts for one chunk of a run, which holds many streams where the
// team's streams are short.
std::int32_t count_runs_hits(sampler_path path, std::span<const segment_run> runs,
                             near_circle_band band = proven_band);

}  // namespace quorvane
