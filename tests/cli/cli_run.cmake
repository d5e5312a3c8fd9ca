# Runs one command-line test (see cli.cmake). Set UPDATE_GOLDEN=1 in the environment
# to rewrite the golden files from the run instead of comparing.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(exe_name ${PROGRAM} NAME)
file(COPY ${PROGRAM} DESTINATION ${WORK})
foreach(f ${FILES})
  get_filename_component(dir ${WORK}/${f} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${WORK}/${f} "")
endforeach()

set(args ${ARGS})
list(FILTER args EXCLUDE REGEX "^$")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env VLD_HEADLESS=1 --unset=VLD_TEST_SECONDS --unset=VLD_UI_EVENTS
          ${WORK}/${exe_name} ${args}
  WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE code)

set(log "")
if(EXISTS ${WORK}/VELDRANEW.LOG)
  file(READ ${WORK}/VELDRANEW.LOG log)
  # The start-up banner carries a free-form build tag: only its shape is compared.
  string(REGEX REPLACE "Veldrane 1\\.0 [^\n]*native [^\n]*" "Veldrane 1.0 <build> native <banner>" log "${log}")
endif()
set(produced stdout stderr code log)
set(value_stdout "${out}")
set(value_stderr "${err}")
set(value_code "${code}\n")
set(value_log "${log}")
if(COMPARE_INI)
  list(APPEND produced ini)
  set(value_ini "")
  if(EXISTS ${WORK}/VELDRANE.INI)
    file(READ ${WORK}/VELDRANE.INI value_ini)
  endif()
endif()

set(failed "")
foreach(kind ${produced})
  set(golden ${GOLDEN}/${NAME}.${kind})
  if("$ENV{UPDATE_GOLDEN}" STREQUAL "1")
    file(WRITE ${golden} "${value_${kind}}")
    continue()
  endif()
  if(NOT EXISTS ${golden})
    message(SEND_ERROR "missing golden file ${golden}")
    continue()
  endif()
  file(READ ${golden} expected)
  if(NOT "${expected}" STREQUAL "${value_${kind}}")
    file(WRITE ${WORK}/actual.${kind} "${value_${kind}}")
    list(APPEND failed ${kind})
    message(SEND_ERROR "${NAME}: ${kind} differs from ${golden} (actual in ${WORK}/actual.${kind})")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${NAME}: mismatch in ${failed}")
endif()
