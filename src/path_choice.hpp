#pragma once

// The choice among the paths one thread can count on, made at run time from
// the processor and the C library.

#include <cstdint>
#include <vector>

#include "generator_self_check.hpp"
#include "sampler_path.hpp"

namespace quorvane {

// Whether this build holds `path` and this processor can run it.
bool processor_runs(sampler_path path);

// The kernel paths this processor runs, fastest first; the plain loop is
// not among them.
std::vector<sampler_path> kernel_paths();

// The fastest kernel path that passes its known-answer check on this
// processor; the plain loop when the inlined generator does not reproduce
// the C library's rand_r, or when no kernel passes.
sampler_path fastest_path(bool generator_verified);

// fastest_path() after checking the generator and its jump-ahead against `platform`.
sampler_path choose_sampler_path(rand_r_function platform);

// The fewest points a stream needs before the fastest kernel this processor
// runs draws it in lanes, and the fewest streams that share its lanes: one
// round's lanes.  The largest int32 where there is no kernel.
std::int32_t lanes_per_round_of_fastest_kernel();

// The path for a run of the program of `npoints` points on a team of `team`:
// choose_sampler_path(), unless the fastest kernel would draw none of them in
// lanes (no stream as long as a round and fewer streams than a round's
// lanes), where the plain loop is taken without checking the generator and
// the kernels.  (Slower kernels with shorter rounds, the one-lane scalar one
// among them, draw such runs no faster.)
sampler_path path_for_run(std::int32_t npoints, std::int32_t team, rand_r_function platform);

}  // namespace quorvane
