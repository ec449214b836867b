/*
 * Gives paths printable names.
 */
#include "sampler_path.hpp"

#include <hwy/targets.h>

#include <ostream>

namespace quorvane {

std::string_view path_name(sampler_path path) {
  // Target 0 is this program's own marker, so it is named here, not by Highway.
  if (path == sampler_path::plain_loop) {
    return "plain_loop";
  }
  return hwy::TargetName(path.target);
}

std::ostream& operator<<(std::ostream& out, sampler_path path) { return out << path_name(path); }

}  // namespace quorvane
