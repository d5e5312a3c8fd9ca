# Program-entry decisions checked on the real program (see entry_run.cmake).
function(vld_entry_test name)
  cmake_parse_arguments(T "" "CODE;STDERR;NOT_STDERR;STDOUT;LOG;RUN_IN" "ARGS;FILES;ENV" ${ARGN})
  string(REPLACE ";" "|" T_ARGS "${T_ARGS}")  # several arguments travel as one value
  set(defs -DPROGRAM=$<TARGET_FILE:veldrane> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/entry/${name}
           "-DARGS=${T_ARGS}" "-DFILES=${T_FILES}" "-DENV=${T_ENV}" -DEXPECT_CODE=${T_CODE})
  foreach(k STDERR NOT_STDERR STDOUT LOG RUN_IN)
    if(DEFINED T_${k})
      list(APPEND defs "-D${k}=${T_${k}}")
    endif()
  endforeach()
  add_test(NAME entry_${name}
           COMMAND ${CMAKE_COMMAND} ${defs} -P ${CMAKE_CURRENT_LIST_DIR}/entry_run.cmake)
  set_tests_properties(entry_${name} PROPERTIES LABELS entry TIMEOUT 60)
endfunction()

# A missing script: one error line (no message box when headless), exit code 2.
vld_entry_test(missing_script ARGS pdrift CODE 2
               STDERR "^Missing GCS: \\.\\.\\\\GCS\\\\pdrift\\.GCS\n$" LOG "^$")
# 20 characters are accepted (the script is found one folder up, in GCS); 21 are not.
# (These folders hold no title picture: the runs that get that far skip the title.)
vld_entry_test(name_20_chars ARGS abcdefghijklmnopqrst -notitle FILES GCS/abcdefghijklmnopqrst.GCS
               CODE 2 NOT_STDERR "Invalid GCS name|Missing GCS")
# A name with a folder or drive part gets the "PATH_NAME" report as well.
vld_entry_test(name_colon ARGS a:b CODE 2 STDERR "^Invalid GCS name\\.\nGCS \\?:0 \\.: PATH_NAME\n$")
vld_entry_test(name_backslash ARGS "a\\\\b" CODE 2 STDERR "^Invalid GCS name\\.\nGCS \\?:0 \\.: PATH_NAME\n$")
# "select" in any case, or an option first, goes straight to the emulator main.
vld_entry_test(select_any_case ARGS SeLeCt -notitle CODE 0 LOG "Back to dos !")
vld_entry_test(option_first ARGS -notitle CODE 0 LOG "Back to dos !")
# The program works in its own folder whatever folder it is started from.
vld_entry_test(own_folder ARGS select -notitle RUN_IN elsewhere CODE 0 LOG "Back to dos !")
# A timed test run keeps standard output: no log file.
vld_entry_test(timed_run_keeps_stdout ARGS select -notitle ENV VLD_TEST_SECONDS=1 CODE 0
               STDOUT "Veldrane 1\\.0 Linux native .*Back to dos !" LOG NONE)
# Checks written in Python that run the real program: vld_entry_script(NAME SCRIPT).
find_package(Python3 COMPONENTS Interpreter)
function(vld_entry_script name script)
  vld_tool_test(NAME entry_${name} NEEDS Python3_FOUND
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/${script}
            $<TARGET_FILE:veldrane> ${CMAKE_CURRENT_BINARY_DIR}/entry/${name})
  set_tests_properties(entry_${name} PROPERTIES LABELS entry TIMEOUT 120)
endfunction()
# From a terminal the log lines also reach the terminal; redirected, the log alone.
vld_entry_script(terminal_sees_the_log terminal_check.py)
# FIFOs, folders and oversized files named as scripts never stall the program.
vld_entry_script(special_files_never_block special_files_check.py)
