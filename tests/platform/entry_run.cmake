# Runs the veldrane program the way a user does, from a folder of its own, and checks
# what the program entry decides: exit code, error output, and where the log went.
# Parameters: PROGRAM, WORK (the program is copied to WORK/bin, files are made below
# WORK), ARGS, FILES, ENV (extra NAME=VALUE), RUN_IN (folder to start in, relative to
# WORK), EXPECT_CODE, STDERR (regex), NOT_STDERR (regex), STDOUT (regex), LOG (regex,
# or NONE when no log file may exist).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/bin)
file(COPY ${PROGRAM} DESTINATION ${WORK}/bin)
get_filename_component(exe ${PROGRAM} NAME)
foreach(f ${FILES})
  get_filename_component(dir ${WORK}/${f} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${WORK}/${f} "")
endforeach()
if(NOT RUN_IN)
  set(RUN_IN bin)
endif()
file(MAKE_DIRECTORY ${WORK}/${RUN_IN})

string(REPLACE "|" ";" args "${ARGS}")
list(FILTER args EXCLUDE REGEX "^$")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env VLD_HEADLESS=1 --unset=VLD_TEST_SECONDS --unset=VLD_UI_EVENTS
          ${ENV} ${WORK}/bin/${exe} ${args}
  WORKING_DIRECTORY ${WORK}/${RUN_IN}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE code)

set(problems "")
if(NOT "${code}" STREQUAL "${EXPECT_CODE}")
  string(APPEND problems "exit code ${code}, expected ${EXPECT_CODE}\n")
endif()
if(DEFINED STDERR AND NOT err MATCHES "${STDERR}")
  string(APPEND problems "error output does not match '${STDERR}'\n")
endif()
if(DEFINED NOT_STDERR AND err MATCHES "${NOT_STDERR}")
  string(APPEND problems "error output matches '${NOT_STDERR}'\n")
endif()
if(DEFINED STDOUT AND NOT out MATCHES "${STDOUT}")
  string(APPEND problems "standard output does not match '${STDOUT}'\n")
endif()
if(RUN_IN STREQUAL "bin" OR NOT EXISTS ${WORK}/${RUN_IN}/VELDRANEW.LOG)
else()
  string(APPEND problems "a log file was written in the starting folder\n")
endif()
if(DEFINED LOG)
  if(LOG STREQUAL "NONE")
    if(EXISTS ${WORK}/bin/VELDRANEW.LOG)
      string(APPEND problems "a log file was written\n")
    endif()
  elseif(NOT EXISTS ${WORK}/bin/VELDRANEW.LOG)
    string(APPEND problems "no log file beside the program\n")
  else()
    file(READ ${WORK}/bin/VELDRANEW.LOG log)
    if(NOT log MATCHES "${LOG}")
      string(APPEND problems "log does not match '${LOG}'\n")
    endif()
  endif()
endif()
if(problems)
  message(FATAL_ERROR "${problems}--- stdout:\n${out}--- stderr:\n${err}")
endif()
