# The monitor and disassembler checks on the real program and tools: 68000 programs
# assembled at build time, the disassembler compared with binutils', and the monitor's
# transcripts and the unknown-opcode report compared with golden files.
set(MONITOR_PROG_DIR ${CMAKE_CURRENT_BINARY_DIR}/monitor_programs)
vld_m68k_programs(monitor_programs ${MONITOR_PROG_DIR}
  ${CMAKE_SOURCE_DIR}/tests/monitor/programs/every_form.s ${CMAKE_SOURCE_DIR}/tests/monitor/programs/monitor_game.s)

find_package(Python3 COMPONENTS Interpreter)
vld_tool_test(NAME disasm_matches_binutils NEEDS Python3_FOUND
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/monitor/disasm_objdump_check.py
          $<TARGET_FILE:m68k_disasm> m68k-linux-gnu-objdump ${MONITOR_PROG_DIR}/every_form.bin)
set_tests_properties(disasm_matches_binutils PROPERTIES TIMEOUT 60 LABELS monitor)
foreach(run transcript end_of_input scripted_report)
  vld_tool_test(NAME monitor_${run} NEEDS Python3_FOUND
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/monitor/monitor_run.py ${run}
            $<TARGET_FILE:veldrane> ${MONITOR_PROG_DIR}/monitor_game.bin
            ${CMAKE_CURRENT_BINARY_DIR}/monitor_${run} ${CMAKE_SOURCE_DIR}/tests/monitor/golden)
  set_tests_properties(monitor_${run} PROPERTIES TIMEOUT 120 LABELS monitor)
endforeach()
