// A per-target body compiled for one target alone, its condition inside the
// target region, so that every other target opens a region with nothing in
// it: the target region check must name this file.  Compiled into nothing.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "target_region_probe.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace quorvane_probe::HWY_NAMESPACE {

#if HWY_TARGET == HWY_STATIC_TARGET
inline int lanes_of_this_target() {
  return static_cast<int>(hwy::HWY_NAMESPACE::Lanes(hwy::HWY_NAMESPACE::ScalableTag<int>()));
}
#endif

}  // namespace quorvane_probe::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
