# Command-line behaviour of the veldrane program: each test copies the built program
# into a fresh folder (the program works in its own folder), runs it headless with the
# given arguments and compares its standard output, error output, exit code, log file
# (VELDRANEW.LOG, where standard output goes) and, where named, the settings file
# with the golden files in tests/cli/golden/.
#
# vld_cli_test(NAME ARGS <args...> [FILES <relative files to create empty>] [INI])
function(vld_cli_test name)
  cmake_parse_arguments(T "INI" "" "ARGS;FILES" ${ARGN})
  add_test(NAME cli_${name}
    COMMAND ${CMAKE_COMMAND}
      -DNAME=${name}
      -DPROGRAM=$<TARGET_FILE:veldrane>
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/cli/${name}
      -DGOLDEN=${CMAKE_CURRENT_SOURCE_DIR}/cli/golden
      "-DARGS=${T_ARGS}"
      "-DFILES=${T_FILES}"
      -DCOMPARE_INI=${T_INI}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_run.cmake)
  set_tests_properties(cli_${name} PROPERTIES LABELS cli TIMEOUT 60)
endfunction()

# An out-of-range option value: its error line, "Command line error !", the usage text.
vld_cli_test(sample_rate_range ARGS x -r 8000 FILES GCS/x.GCS)
# Two unknown options: two lines, then one "Command line error !".
vld_cli_test(two_unknown ARGS -foo -BAR)
# Game names the entry refuses; one with a folder part, "." or "..", is refused as the
# settings' default game is, with its "PATH_NAME" report.
vld_cli_test(name_too_long ARGS abcdefghijklmnopqrstu)
vld_cli_test(name_with_path ARGS ../x)
vld_cli_test(name_dot ARGS .)
vld_cli_test(name_dot_dot ARGS ..)
# No settings file, no game, no title picture: the default settings file is left
# behind, and the title cannot start (exit code -1) and says which picture is missing.
vld_cli_test(empty_folder ARGS "" INI)
