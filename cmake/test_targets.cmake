# The program needs nothing but the compiler and its OpenMP runtime, so a
# machine without GoogleTest or Google Benchmark still builds it: the tests
# and the benchmarks are built where their libraries are found and left out,
# with one line saying so, where they are not.  The sanitizer presets and
# scripts/test-all set QUORVANE_REQUIRE_TESTS, so that a test run can never
# pass by having nothing to run.  The benchmarks are built, and then required,
# unless QUORVANE_BUILD_BENCHMARKS is off.

set(quorvane_left_out "")

if(QUORVANE_BUILD_TESTS OR QUORVANE_REQUIRE_TESTS)
  # A cross build may bring GoogleTest's source instead (tests/CMakeLists.txt).
  if(NOT QUORVANE_GTEST_SOURCE_DIR)
    find_package(GTest QUIET)
  endif()
  if(GTest_FOUND OR QUORVANE_GTEST_SOURCE_DIR)
    enable_testing()
    add_subdirectory(tests)
  else()
    list(APPEND quorvane_left_out "the tests (GoogleTest not found, Debian package libgtest-dev)")
  endif()
endif()

# The test builds require the benchmarks too, unless they switch them off
# (the cross builds, whose targets lack Google Benchmark).
if(QUORVANE_BUILD_BENCHMARKS)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_subdirectory(bench)
  else()
    list(APPEND quorvane_left_out
      "the benchmarks (Google Benchmark not found, Debian package libbenchmark-dev)")
  endif()
endif()

if(quorvane_left_out)
  list(JOIN quorvane_left_out " and " quorvane_left_out)
  if(QUORVANE_REQUIRE_TESTS)
    message(FATAL_ERROR "quorvane: QUORVANE_REQUIRE_TESTS is on (the test builds set it), "
      "but this build would leave out ${quorvane_left_out}")
  endif()
  message(STATUS "quorvane: leaving out ${quorvane_left_out}")
endif()
