# The System 16A, 16B and 18 end-to-end runs and the presentation run: 68000 programs
# assembled with binutils for m68k and Z80 sound programs with z80asm, at build time,
# run through the real program.
set(SYSTEM16_PROG_DIR ${CMAKE_CURRENT_BINARY_DIR}/system16_programs)
vld_m68k_programs(system16_m68k_programs ${SYSTEM16_PROG_DIR}
  ${CMAKE_SOURCE_DIR}/tests/system16/programs/s16_main.s ${CMAKE_SOURCE_DIR}/tests/system16/programs/lghost_main.s
  ${CMAKE_SOURCE_DIR}/tests/system16/programs/s16_stop.s)
vld_z80_programs(system16_z80_programs ${SYSTEM16_PROG_DIR}
  ${CMAKE_SOURCE_DIR}/tests/system16/programs/ym2151_sound.asm ${CMAKE_SOURCE_DIR}/tests/system16/programs/ym3438_sound.asm)
add_dependencies(test_system16 system16_m68k_programs system16_z80_programs)

find_package(Python3 COMPONENTS Interpreter)
vld_tool_test(NAME system16_end_to_end NEEDS Python3_FOUND
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/system16/e2e_system16.py
          $<TARGET_FILE:veldrane> ${SYSTEM16_PROG_DIR} ${CMAKE_CURRENT_BINARY_DIR}/system16_e2e)
set_tests_properties(system16_end_to_end PROPERTIES LABELS "system16;paced" TIMEOUT 240)
# What the screen shows of a 68000 game: the viewport rectangle, the vertical view
# turned either way, the overlays on it.
vld_tool_test(NAME system16_view_end_to_end NEEDS Python3_FOUND
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/system16/e2e_view.py
          $<TARGET_FILE:veldrane> ${SYSTEM16_PROG_DIR} ${CMAKE_CURRENT_BINARY_DIR}/system16_view_e2e)
set_tests_properties(system16_view_end_to_end PROPERTIES LABELS "system16;paced" TIMEOUT 240)
vld_tool_test(NAME system16_stop_after_interrupt NEEDS Python3_FOUND
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/system16/e2e_stop_ack.py
          $<TARGET_FILE:veldrane> ${SYSTEM16_PROG_DIR} ${CMAKE_CURRENT_BINARY_DIR}/system16_stop_ack)
set_tests_properties(system16_stop_after_interrupt PROPERTIES LABELS "system16;paced" TIMEOUT 120)
