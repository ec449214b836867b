# ThreadSanitizer does not see the synchronisation inside LLVM's OpenMP
# runtime unless the runtime loads its race-detection tool, Archer
# (libarcher.so, shipped next to libomp.so).  It is looked up here, so that
# whichever LLVM version provides the runtime provides the tool, and linked
# to a fixed place in the build tree, where the tsan test preset's
# OMP_TOOL_LIBRARIES points.

if(NOT QUORVANE_SANITIZE MATCHES "thread" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  return()
endif()

if(NOT OpenMP_omp_LIBRARY)
  message(FATAL_ERROR "quorvane: the ThreadSanitizer build needs LLVM's OpenMP runtime "
    "(libomp.so, Debian: libomp-dev), which ${CMAKE_CXX_COMPILER} did not find")
endif()
get_filename_component(quorvane_libomp_dir "${OpenMP_omp_LIBRARY}" DIRECTORY)
find_library(QUORVANE_ARCHER_LIBRARY archer HINTS "${quorvane_libomp_dir}" NO_DEFAULT_PATH)
if(NOT QUORVANE_ARCHER_LIBRARY)
  message(FATAL_ERROR "quorvane: the ThreadSanitizer build needs Archer (libarcher.so) "
    "next to ${OpenMP_omp_LIBRARY}; Debian ships it in libomp-dev")
endif()
file(CREATE_LINK "${QUORVANE_ARCHER_LIBRARY}" "${CMAKE_BINARY_DIR}/libarcher.so" SYMBOLIC)
