# Cross build for big-endian IBM Z Linux with Debian's g++-s390x-linux-gnu,
# the tests run under qemu-user:
#
#   cmake -S . -B build/s390x -G Ninja --toolchain cmake/toolchains/s390x-linux-gnu.cmake
#
# Debian's s390x multiarch packages cannot be installed beside the host's
# when their C library lags the host's version, so this build needs none: it
# links against the cross toolchain's own libraries, the emulator loads them
# from the toolchain's directory, and GoogleTest is compiled from the source
# Debian ships in /usr/src/googletest.  Highway has no vector target for IBM Z,
# so the kernel is compiled from Highway's headers for the baseline (scalar)
# target alone and the Highway library is not needed.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

set(QUORVANE_HWY_STATIC_ONLY ON CACHE BOOL "Use only Highway's headers, for the baseline target")
set(QUORVANE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
  "GoogleTest sources to build the tests with, in place of an installed GoogleTest")

find_program(QUORVANE_QEMU_S390X qemu-s390x REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QUORVANE_QEMU_S390X};-L;/usr/s390x-linux-gnu")
