# Checks the AVX2 build of the engine (engine_avx2.cmake), run as a build step on its object
# OBJ: its one global symbol is the entry point ENTRY (so no reference from outside the copy
# can resolve into code built for AVX2), it keeps no section group (which the final link
# would merge with the baseline's by name), and it has no static initialisers or finalisers
# (which would run at start-up or exit on any processor).
execute_process(COMMAND ${NM} -g --defined-only ${OBJ} OUTPUT_VARIABLE _syms RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${OBJ}")
endif()
string(REGEX MATCHALL "[^\n]+" _lines "${_syms}")
set(_found FALSE)
foreach(_l IN LISTS _lines)
  if(_l MATCHES " T ${ENTRY}$")
    set(_found TRUE)
  else()
    message(FATAL_ERROR "the AVX2 engine exports a symbol other than its entry point: ${_l}")
  endif()
endforeach()
if(NOT _found)
  message(FATAL_ERROR "the AVX2 engine does not define its entry point ${ENTRY}")
endif()
execute_process(COMMAND ${READELF} -S -W ${OBJ} OUTPUT_VARIABLE _sections RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${OBJ}")
endif()
string(REGEX MATCHALL "[^\n]*( GROUP |\\.init_array|\\.preinit_array|\\.fini_array|\\.ctors|\\.dtors)[^\n]*" _bad "${_sections}")
if(_bad)
  message(FATAL_ERROR "the AVX2 engine has section groups or start-up code:\n${_bad}")
endif()
