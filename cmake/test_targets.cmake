# The program needs nothing but the compiler and its OpenMP runtime, so a
# machine without GoogleTest or Google Benchmark still builds it: the tests
# and the benchmarks are built where their libraries are found and left out,
# with one line saying so, where they are not.  The sanitizer presets and
# scripts/test-all set QUORVANE_REQUIRE_TESTS, so that a test run can never
# pass by having nothing to run.

set(quorvane_left_out "")

if(QUORVANE_BUILD_TESTS OR QUORVANE_REQUIRE_TESTS)
  find_package(GTest QUIET)
  if(GTest_FOUND)
    enable_testing()
    add_subdirectory(tests)
  else()
    list(APPEND quorvane_left_out "the tests (GoogleTest not found, Debian package libgtest-dev)")
  endif()
endif()

if(QUORVANE_BUILD_BENCHMARKS OR QUORVANE_REQUIRE_TESTS)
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
