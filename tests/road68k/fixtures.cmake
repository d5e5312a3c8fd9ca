# End to end through the real program: one synthetic game per road-board family
# (Hang-On, Out Run, X-board, Y-board), its 68000 programs (one per CPU) assembled with
# binutils for m68k and its sound programs with z80asm, run headless by road_e2e.py.
set(ROAD_PROG_DIR ${CMAKE_CURRENT_BINARY_DIR}/road_programs)
file(GLOB ROAD_68K_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/road68k/programs/*.s)
file(GLOB ROAD_Z80_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/road68k/programs/*.asm)
vld_m68k_programs(road_m68k_programs ${ROAD_PROG_DIR} ${ROAD_68K_SOURCES})
vld_z80_programs(road_z80_programs ${ROAD_PROG_DIR} ${ROAD_Z80_SOURCES})
add_dependencies(test_road68k road_m68k_programs road_z80_programs)

find_package(Python3 COMPONENTS Interpreter)
foreach(board hangon outrun xboard loffire yboard)
  vld_tool_test(NAME road68k_end_to_end_${board} NEEDS Python3_FOUND
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/road68k/road_e2e.py ${board}
            $<TARGET_FILE:veldrane> ${ROAD_PROG_DIR} ${CMAKE_CURRENT_BINARY_DIR}/road_e2e_${board})
  set_tests_properties(road68k_end_to_end_${board} PROPERTIES LABELS "road68k;paced" TIMEOUT 180)
endforeach()
