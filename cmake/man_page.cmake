# The page's footer carries the project's version, filled in here.

set(quorvane_man_page "${CMAKE_CURRENT_BINARY_DIR}/docs/quorvane.1")
configure_file(docs/quorvane.1 "${quorvane_man_page}" @ONLY)
quorvane_install_gzipped("${quorvane_man_page}" "${CMAKE_INSTALL_MANDIR}/man1")
