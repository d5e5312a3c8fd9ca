# The end-to-end run: two 68000 programs assembled at build time (binutils for
# m68k), loaded by a synthetic script and run headless with a timed quit.
set(RUNNERS_PROG_DIR ${CMAKE_CURRENT_BINARY_DIR}/runners_programs)
vld_m68k_programs(runners_programs ${RUNNERS_PROG_DIR}
  ${CMAKE_SOURCE_DIR}/tests/runners/programs/e2e_cpu0.s ${CMAKE_SOURCE_DIR}/tests/runners/programs/e2e_cpu1.s)
add_dependencies(test_runners runners_programs)

find_package(Python3 COMPONENTS Interpreter)
vld_tool_test(NAME runners_end_to_end NEEDS Python3_FOUND
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/runners/e2e_check.py
          $<TARGET_FILE:veldrane> ${RUNNERS_PROG_DIR}/e2e_cpu0.bin ${RUNNERS_PROG_DIR}/e2e_cpu1.bin
          ${CMAKE_CURRENT_BINARY_DIR}/runners_e2e)
set_tests_properties(runners_end_to_end PROPERTIES TIMEOUT 120)
