# The hardening Debian builds its own packages with (dpkg-buildflags with
# hardening=+all, Debian 12 and 13): stack protector and stack clash probes,
# format string checks, fortified C library calls, control-flow protection
# where the processor has it, and a read-only relocation table resolved at
# start-up (full RELRO with BIND_NOW).  scripts/test-package compares these
# with what dpkg-buildflags names on the machine that runs it.
#
# Only the flags are Debian's: the optimisation stays the build type's (-O3
# for Release), and the numerics flags of quorvane_flags are untouched.  The
# sanitizer builds go without: their runtimes replace the fortified calls.

option(QUORVANE_HARDEN "Build with Debian's hardening flags (off under a sanitizer)" ON)

if(QUORVANE_HARDEN AND NOT QUORVANE_SANITIZE)
  target_compile_options(quorvane_flags INTERFACE
    -fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security
    $<$<STREQUAL:${CMAKE_SYSTEM_PROCESSOR},x86_64>:-fcf-protection>
    $<$<STREQUAL:${CMAKE_SYSTEM_PROCESSOR},aarch64>:-mbranch-protection=standard>)
  # The C library fortifies its calls only where the compiler optimises.
  target_compile_definitions(quorvane_flags INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  target_link_options(quorvane_flags INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()
