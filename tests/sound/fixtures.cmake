# Sound-chip tests compare against ngspice transients when it is installed.
find_program(VLD_NGSPICE ngspice)
if(VLD_NGSPICE)
  target_compile_definitions(test_sound PRIVATE VLD_NGSPICE="${VLD_NGSPICE}")
endif()

# Synthetic sound programs: Z80 programs assembled with z80asm and the 68000 programs of the
# end-to-end runs with binutils for m68k, at build time.
set(SOUND_PROG_DIR ${CMAKE_CURRENT_BINARY_DIR}/sound_programs)
file(GLOB SOUND_Z80_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/sound/programs/*.asm)
file(GLOB SOUND_68K_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/sound/programs/*.s)
vld_z80_programs(sound_z80_programs ${SOUND_PROG_DIR} ${SOUND_Z80_SOURCES})
vld_m68k_programs(sound_m68k_programs ${SOUND_PROG_DIR} ${SOUND_68K_SOURCES})
add_dependencies(test_sound sound_z80_programs sound_m68k_programs)
target_compile_definitions(test_sound PRIVATE VLD_SOUND_PROGRAMS="${SOUND_PROG_DIR}")

# End to end through the real start-up: one synthetic game per board class, run headless
# twice with the output captured; pitch and capture hash are checked by the script.
find_package(Python3 COMPONENTS Interpreter)
foreach(board s16b s18 c2)
  vld_tool_test(NAME sound_end_to_end_${board} NEEDS Python3_FOUND
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/sound/e2e_sound.py ${board}
            $<TARGET_FILE:veldrane> ${SOUND_PROG_DIR} ${CMAKE_CURRENT_BINARY_DIR}/sound_e2e_${board})
  set_tests_properties(sound_end_to_end_${board} PROPERTIES LABELS "sound;paced" TIMEOUT 120)
endforeach()
