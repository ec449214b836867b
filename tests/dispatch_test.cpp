#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sampler_path.hpp"

namespace quorvane {
namespace {

// Which path a processor should get is known only to whoever chose the
// processor, e.g. a run under an emulated CPU model; it names the path in
// QUORVANE_EXPECTED_PATH.
TEST(Dispatch, PicksThePathExpectedForThisProcessor) {
  const char* expected = std::getenv("QUORVANE_EXPECTED_PATH");
  if (expected == nullptr) {
    GTEST_SKIP() << "QUORVANE_EXPECTED_PATH does not name the path this processor should get";
  }
  EXPECT_EQ(std::string(path_name(choose_sampler_path(rand_r))), expected);
}

}  // namespace
}  // namespace quorvane
