# The microcontroller boards' end-to-end runs: the 68000 program (binutils for m68k), the
# 8751 program (as31) and the sound Z80 program of the System 16B sound run (z80asm),
# assembled at build time, then run through veldrane by e2e_mcu.py.
set(MCU68K_PROG_DIR ${CMAKE_CURRENT_BINARY_DIR}/mcu68k_programs)
vld_m68k_programs(mcu68k_m68k_programs ${MCU68K_PROG_DIR} ${CMAKE_SOURCE_DIR}/tests/mcu68k/programs/mcu_main.s)
vld_z80_programs(mcu68k_z80_programs ${MCU68K_PROG_DIR} ${CMAKE_SOURCE_DIR}/tests/sound/programs/s16b_sound.asm)
find_program(AS31 as31)
find_package(Python3 COMPONENTS Interpreter)
if(AS31 AND Python3_FOUND)
  set(src ${CMAKE_SOURCE_DIR}/tests/mcu68k/programs/count51.asm)
  set(bin ${MCU68K_PROG_DIR}/count51.bin)
  add_custom_command(OUTPUT ${bin}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MCU68K_PROG_DIR}
    COMMAND ${AS31} -Fbin -O${bin} ${src}
    DEPENDS ${src} VERBATIM)
  add_custom_target(mcu68k_mcs51_programs ALL DEPENDS ${bin})
endif()
foreach(board i8751 pre16)
  vld_tool_test(NAME mcu68k_end_to_end_${board} NEEDS AS31 Python3_FOUND
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/mcu68k/e2e_mcu.py ${board}
            $<TARGET_FILE:veldrane> ${MCU68K_PROG_DIR} ${CMAKE_CURRENT_BINARY_DIR}/mcu68k_e2e_${board})
  set_tests_properties(mcu68k_end_to_end_${board} PROPERTIES LABELS "mcu68k;paced" TIMEOUT 120)
endforeach()
