# The Mega-Play end-to-end run: its 68000 program (binutils for m68k) and its sound Z80's
# program (z80asm), assembled at build time, run through the real program headless.
set(MP_PROG_DIR ${CMAKE_CURRENT_BINARY_DIR}/megaplay_programs)
vld_m68k_programs(megaplay_m68k_programs ${MP_PROG_DIR} ${CMAKE_SOURCE_DIR}/tests/megaplay/programs/mp_main.s)
vld_z80_programs(megaplay_z80_programs ${MP_PROG_DIR} ${CMAKE_SOURCE_DIR}/tests/megaplay/programs/mp_sound.asm)
add_dependencies(test_megaplay megaplay_m68k_programs megaplay_z80_programs)

find_package(Python3 COMPONENTS Interpreter)
vld_tool_test(NAME megaplay_end_to_end NEEDS Python3_FOUND
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/megaplay/mp_e2e.py
          $<TARGET_FILE:veldrane> ${MP_PROG_DIR} ${CMAKE_CURRENT_BINARY_DIR}/megaplay_e2e)
set_tests_properties(megaplay_end_to_end PROPERTIES LABELS megaplay TIMEOUT 120)
