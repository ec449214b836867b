# Cross build for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu, the
# tests run under qemu-user:
#
#   cmake -S . -B build/aarch64 -G Ninja --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
#
# Libraries come from Debian's arm64 multiarch packages (libgtest-dev:arm64,
# libhwy-dev:arm64, libgomp1:arm64), which install under /usr beside the
# host's.  The find root is therefore left at /: restricting it to a sysroot
# would hide them.  For the same reason the emulator loads the guest's shared
# libraries from / as well; the cross toolchain's own copies under
# /usr/aarch64-linux-gnu would mix two C libraries once multiarch is installed,
# and every thread start then hangs.
#
# The emulated processor is qemu's default unless QUORVANE_QEMU_CPU names one
# (e.g. "max,sve-default-vector-length=32", or "cortex-a72" for NEON alone);
# qemu's own QEMU_CPU environment variable also chooses it at test time.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

find_program(QUORVANE_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(QUORVANE_QEMU_CPU "" CACHE STRING "The processor qemu-aarch64 emulates (empty: qemu's default)")
set(CMAKE_CROSSCOMPILING_EMULATOR "${QUORVANE_QEMU_AARCH64};-L;/")
if(QUORVANE_QEMU_CPU)
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -cpu "${QUORVANE_QEMU_CPU}")
endif()
