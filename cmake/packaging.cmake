# `cpack -G DEB` in the release build makes quorvane_<version>_<arch>.deb.
# Its Depends come from dpkg-shlibdeps, so they follow whatever the program
# really links (libgomp1, libstdc++6, ...).

set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VENDOR "the quorvane developers")
set(CPACK_PACKAGE_CONTACT "the quorvane developers <quorvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
# Debian strips a package's programs of their .comment section too (the
# compilers' version strings, from every object linked in), which strip
# itself keeps: a stripping install (CPack's, or cmake --install --strip)
# removes it after the program is in place.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:quorvane>\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# The copyright file and the changelog are the CPack package's alone: a
# plain install leaves them out, and a Debian source package's build ships
# its own (dh_installdocs, dh_installchangelogs), so CPack copies them into
# its staging tree itself.  The copyright is the source package's, one
# machine-readable file for both packages.  The version is a native Debian
# one (no revision), so the changelog is changelog.gz; its newest entry must
# name the project's version, which the package check verifies.
quorvane_gzip("${PROJECT_SOURCE_DIR}/cmake/debian/changelog" quorvane_changelog)
set(quorvane_cpack_doc_files "${PROJECT_SOURCE_DIR}/packaging/debian/copyright" "${quorvane_changelog}")
set(quorvane_cpack_doc_dir "${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME}")
configure_file(cmake/cpack_doc_files.cmake.in "${CMAKE_CURRENT_BINARY_DIR}/cpack_doc_files.cmake" @ONLY)
set(CPACK_INSTALL_SCRIPTS "${CMAKE_CURRENT_BINARY_DIR}/cpack_doc_files.cmake")

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack names the build machine's architecture; a cross build's package is
# the target's (cmake/cpack_requirements.cmake asks dpkg-architecture).
if(CMAKE_CROSSCOMPILING)
  set(CPACK_QUORVANE_TARGET_TRIPLET "${CMAKE_LIBRARY_ARCHITECTURE}")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
quorvane draws points in the unit square, each thread of an OpenMP team
from its own reproducibly seeded rand_r stream, and counts those inside the
quarter circle. It prints the sample count, the hits and the estimate of pi;
the same arguments print the same lines on every run and on every processor
(but for a count of 0, whose NaN each processor writes its own way). Vector
instructions are chosen at run time.")

set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/cpack_requirements.cmake")

include(CPack)
