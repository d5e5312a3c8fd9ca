# The System 24 and System C2 end-to-end runs: 68000 programs assembled at build time
# (binutils for m68k), loaded by synthetic scripts and run headless with a timed quit.
set(S24_PROG_DIR ${CMAKE_CURRENT_BINARY_DIR}/system24_programs)
file(GLOB S24_68K_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/system24/programs/*.s)
vld_m68k_programs(system24_programs ${S24_PROG_DIR} ${S24_68K_SOURCES})
add_dependencies(test_system24 system24_programs)

find_package(Python3 COMPONENTS Interpreter)
foreach(board s24 c2)
  vld_tool_test(NAME system24_end_to_end_${board} NEEDS Python3_FOUND
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/system24/e2e_${board}.py
            $<TARGET_FILE:veldrane> ${S24_PROG_DIR} ${CMAKE_CURRENT_BINARY_DIR}/system24_e2e_${board})
  set_tests_properties(system24_end_to_end_${board} PROPERTIES LABELS "system24;paced" TIMEOUT 120)
endforeach()
