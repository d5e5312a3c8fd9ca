# The automated runs of the real program on a synthetic 68000 game assembled at build
# time (binutils for m68k), driven by an event script and by an outside driver.
set(AUTO_PROG_DIR ${CMAKE_CURRENT_BINARY_DIR}/automation_programs)
vld_m68k_programs(automation_programs ${AUTO_PROG_DIR} ${CMAKE_SOURCE_DIR}/tests/automation/programs/auto_game.s)

find_package(Python3 COMPONENTS Interpreter)
foreach(check scripted outside_driver)
  vld_tool_test(NAME automation_${check} NEEDS Python3_FOUND
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/automation/auto_run.py ${check}
            $<TARGET_FILE:veldrane> ${AUTO_PROG_DIR}/auto_game.bin
            ${CMAKE_CURRENT_BINARY_DIR}/automation_${check})
  set_tests_properties(automation_${check} PROPERTIES TIMEOUT 120 LABELS automation)
endforeach()
