# Debian installs man pages and changelogs compressed with gzip -9n: no file
# name and no time stamp in the header, so the same sources give the same
# bytes on every build.  The rule makes its own output directory: Ninja
# would create it by itself, Unix Makefiles would not.

find_program(QUORVANE_GZIP gzip REQUIRED)

# Compresses FILE at build time; OUTPUT_VARIABLE names the compressed file.
function(quorvane_gzip file output_variable)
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
  set(${output_variable} "${compressed}" PARENT_SCOPE)
endfunction()

function(quorvane_install_gzipped file destination)
  quorvane_gzip("${file}" compressed)
  install(FILES "${compressed}" DESTINATION "${destination}")
endfunction()
