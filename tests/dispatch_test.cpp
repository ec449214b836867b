#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "path_choice.hpp"
#include "sampler_path.hpp"

#if defined(__x86_64__)
#include <hwy/detect_targets.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "kernels/lane_kernels.hpp"
#endif

namespace quorvane {
namespace {

#if defined(__x86_64__)

using flag_list = std::vector<std::string>;

flag_list joined(const flag_list& base, std::initializer_list<const char*> more) {
  flag_list flags = base;
  flags.insert(flags.end(), more.begin(), more.end());
  return flags;
}

// A Highway target and what it needs from the processor, in the words of
// /proc/cpuinfo: the kernel's own account of the processor (with the features
// the operating system does not enable taken out), a route apart from the
// cpuid code the program runs.
struct x86_target {
  std::int64_t bit;
  std::string name;
  flag_list flags;
  bool amd_only;  // Highway picks its Zen 4 target on AMD's processors alone
};

// The x86-64 targets of the Highway releases this project builds with, best
// first.  A release without a target has no macro for it, and no row.
std::vector<x86_target> x86_targets_best_first() {
  const flag_list sse2{"sse2"};
  const flag_list ssse3 = joined(sse2, {"pni", "ssse3"});
  const flag_list sse4 = joined(ssse3, {"sse4_1", "sse4_2", "pclmulqdq", "aes"});
  const flag_list avx2 = joined(sse4, {"avx", "avx2", "bmi1", "bmi2", "fma", "f16c", "abm"});
  const flag_list avx3 = joined(avx2, {"avx512f", "avx512bw", "avx512cd", "avx512dq", "avx512vl"});
  const flag_list avx3_dl =
      joined(avx3, {"avx512_vnni", "vaes", "vpclmulqdq", "avx512vbmi", "avx512_vbmi2",
                    "avx512_vpopcntdq", "avx512_bitalg", "gfni"});
  std::vector<x86_target> targets;
#ifdef HWY_AVX3_SPR
  const flag_list avx3_spr = joined(avx3_dl, {"avx512_bf16", "avx512_fp16"});
  targets.push_back({HWY_AVX3_SPR, "AVX3_SPR", avx3_spr, false});
#endif
#ifdef HWY_AVX3_ZEN4
  const flag_list avx3_zen4 = joined(avx3_dl, {"avx512_bf16"});
  targets.push_back({HWY_AVX3_ZEN4, "AVX3_ZEN4", avx3_zen4, true});
#endif
  targets.push_back({HWY_AVX3_DL, "AVX3_DL", avx3_dl, false});
  targets.push_back({HWY_AVX3, "AVX3", avx3, false});
  targets.push_back({HWY_AVX2, "AVX2", avx2, false});
  targets.push_back({HWY_SSE4, "SSE4", sse4, false});
  targets.push_back({HWY_SSSE3, "SSSE3", ssse3, false});
#ifdef HWY_SSE2
  targets.push_back({HWY_SSE2, "SSE2", sse2, false});
#endif
  return targets;
}

struct cpuinfo {
  std::set<std::string> flags;
  std::string vendor;
};

// The first processor's line `KEY : VALUE` of /proc/cpuinfo, or "".
std::string cpuinfo_value(const std::string& text, std::string_view key) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && line.starts_with(key) &&
        line.find_first_not_of(" \t", key.size()) == colon) {
      return line.substr(colon + 1);
    }
  }
  return "";
}

cpuinfo read_cpuinfo() {
  std::ifstream file("/proc/cpuinfo");
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  cpuinfo info;
  std::istringstream words(cpuinfo_value(text, "flags"));
  for (std::string word; words >> word;) {
    info.flags.insert(word);
  }
  std::istringstream vendor(cpuinfo_value(text, "vendor_id"));
  vendor >> info.vendor;
  return info;
}

bool runs(const x86_target& target, const cpuinfo& info) {
  return std::ranges::all_of(target.flags,
                             [&](const std::string& flag) { return info.flags.contains(flag); }) &&
         (!target.amd_only || info.vendor == "AuthenticAMD");
}

// The best target this build holds and the processor runs.
std::string expected_x86_path() {
  const cpuinfo info = read_cpuinfo();
  for (const x86_target& target : x86_targets_best_first()) {
    if (kernel_compiled_for(target.bit) && runs(target, info)) {
      return target.name;
    }
  }
  return kernel_compiled_for(HWY_EMU128) ? "EMU128" : "SCALAR";
}

// The program's own reading of the processor (cpuid and XCR0) against the
// kernel's account of it, target by target: each target this build holds is
// one the program finds runnable exactly where /proc/cpuinfo lists its
// flags.  Under an emulator /proc/cpuinfo describes the host, not the
// emulated processor, whose path QUORVANE_EXPECTED_PATH names instead.
TEST(Dispatch, ReadsTheProcessorsFlags) {
  const cpuinfo info = read_cpuinfo();
  // Every x86-64 processor has SSE2: a test that saw no flags would expect
  // no target anywhere and could not tell a wrong reading.
  ASSERT_TRUE(info.flags.contains("sse2"));
  if (std::getenv("QUORVANE_TESTS_UNDER_EMULATION") != nullptr) {
    GTEST_SKIP() << "under an emulator /proc/cpuinfo describes the host";
  }
  for (const x86_target& target : x86_targets_best_first()) {
    if (!kernel_compiled_for(target.bit)) {
      continue;
    }
    EXPECT_EQ(processor_runs(sampler_path{target.bit}), runs(target, info)) << target.name;
  }
}

#endif  // __x86_64__

// Which path a processor should get is known first to whoever chose the
// processor, e.g. a run under an emulated CPU model: it names the path in
// QUORVANE_EXPECTED_PATH.  On x86-64 the test otherwise works it out from the
// processor's flags and the targets this build holds.
TEST(Dispatch, PicksThePathExpectedForThisProcessor) {
  std::string expected;
  if (const char* named = std::getenv("QUORVANE_EXPECTED_PATH"); named != nullptr) {
    expected = named;
  } else {
#if defined(__x86_64__)
    expected = expected_x86_path();
#else
    GTEST_SKIP() << "QUORVANE_EXPECTED_PATH does not name the path this processor should get";
#endif
  }
  EXPECT_EQ(std::string(path_name(choose_sampler_path(rand_r))), expected);
}

}  // namespace
}  // namespace quorvane
