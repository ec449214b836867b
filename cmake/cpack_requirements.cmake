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
endif()
