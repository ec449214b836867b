# Read by cpack before it packages: the Debian package's dependencies come
# from dpkg-shlibdeps, which runs `file`.  Without them cpack fails deep in
# its own output; this says what is missing and how to get it.

if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  set(quorvane_missing "")
  foreach(tool_and_package IN ITEMS "dpkg-shlibdeps:dpkg-dev" "file:file")
    string(REPLACE ":" ";" tool_and_package "${tool_and_package}")
    list(GET tool_and_package 0 tool)
    list(GET tool_and_package 1 package)
    find_program(quorvane_tool_${tool} ${tool})
    if(NOT quorvane_tool_${tool})
      list(APPEND quorvane_missing ${package})
    endif()
  endforeach()
  if(quorvane_missing)
    list(JOIN quorvane_missing " " quorvane_missing)
    message(FATAL_ERROR "the Debian package needs ${quorvane_missing}: run scripts/package "
      "(which installs what is missing), or as root: apt-get install ${quorvane_missing}")
  endif()
  # A cross build's package is for the target, in Debian's name for it (arm64
  # for aarch64-linux-gnu), and dpkg-shlibdeps looks up that architecture's
  # libraries.
  if(CPACK_QUORVANE_TARGET_TRIPLET)
    execute_process(
      COMMAND dpkg-architecture -t "${CPACK_QUORVANE_TARGET_TRIPLET}" -q DEB_HOST_ARCH
      OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
  endif()
endif()
