# The page in docs/ is read as it stands, so its footer names the version
# itself; the build refuses a page that names another than the project's.

set(quorvane_man_page "${PROJECT_SOURCE_DIR}/docs/quorvane.1")
# An edit of the page runs the check again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${quorvane_man_page}")
file(STRINGS "${quorvane_man_page}" quorvane_man_title REGEX "^\\.TH ")
string(FIND "${quorvane_man_title}" "\"quorvane ${PROJECT_VERSION}\"" quorvane_man_version_at)
if(quorvane_man_version_at EQUAL -1)
  message(FATAL_ERROR "docs/quorvane.1 does not name quorvane ${PROJECT_VERSION} in its .TH line: "
                      "${quorvane_man_title}")
endif()
quorvane_install_gzipped("${quorvane_man_page}" "${CMAKE_INSTALL_MANDIR}/man1")
