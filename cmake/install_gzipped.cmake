# Debian installs man pages and changelogs compressed with gzip -9n: no file
# name and no time stamp in the header, so the same sources give the same
# bytes on every build.  The rule makes its own output directory: Ninja
# would create it by itself, Unix Makefiles would not.

find_program(QUORVANE_GZIP gzip REQUIRED)

function(quorvane_install_gzipped file destination)
  get_filename_component(name "${file}" NAME)
  set(directory "${CMAKE_CURRENT_BINARY_DIR}/gzipped")
  set(compressed "${directory}/${name}.gz")
  add_custom_command(
    OUTPUT "${compressed}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${directory}"
    COMMAND "${QUORVANE_GZIP}" -9n -c "${file}" > "${compressed}"
    DEPENDS "${file}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "quorvane_gzip_${name}" target)
  add_custom_target(${target} ALL DEPENDS "${compressed}")
  install(FILES "${compressed}" DESTINATION "${destination}")
endfunction()
