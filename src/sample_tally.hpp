#pragma once

#include <cstdint>

namespace quorvane {

// The record the driver and the thread team share for one run.
struct sample_tally {
  std::int32_t npoints;  // requested count of points; read-only while the team runs
  std::int32_t hits;     // grows only by one atomic add per runtime thread
};

}  // namespace quorvane
