# Synthetic dedicated-board programs assembled with z80asm at build time, and the
# packet tool the end-to-end run uses to wrap them in a game-data packet.
set(DEDICATED_PROG_DIR ${CMAKE_CURRENT_BINARY_DIR}/dedicated_programs)
file(GLOB DEDICATED_Z80_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/dedicated/programs/*.asm)
vld_z80_programs(dedicated_z80_programs ${DEDICATED_PROG_DIR} ${DEDICATED_Z80_SOURCES})
add_dependencies(test_dedicated dedicated_z80_programs)
target_compile_definitions(test_dedicated PRIVATE VLD_DEDICATED_PROGRAMS="${DEDICATED_PROG_DIR}")

add_executable(dpacket_tool ${CMAKE_SOURCE_DIR}/tests/tools/dpacket_tool.cpp)
target_link_libraries(dpacket_tool PRIVATE vld_all)
target_include_directories(dpacket_tool PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)

find_package(Python3 COMPONENTS Interpreter)
vld_tool_test(NAME dedicated_end_to_end_type3 NEEDS Python3_FOUND
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dedicated/e2e_dedicated.py
          $<TARGET_FILE:veldrane> $<TARGET_FILE:dpacket_tool> ${DEDICATED_PROG_DIR}
          ${CMAKE_CURRENT_BINARY_DIR}/dedicated_e2e)
set_tests_properties(dedicated_end_to_end_type3 PROPERTIES TIMEOUT 120)

# The demonstration packets of types 17-26 and 28 (every variant), 600 frames each;
# the analog-circuit variants 0-2 of type 28 run 120 frames (their circuits are
# simulated slower than real time).
foreach(demo 17:0:600 18:0:600 19:0:600 20:0:600 21:0:600 22:0:600 23:0:600 24:0:600 24:1:600 25:0:600 26:0:600
             28:0:120 28:1:120 28:2:120 28:3:600 28:4:600)
  string(REPLACE ":" ";" parts ${demo})
  list(GET parts 0 demo_type)
  list(GET parts 1 demo_variant)
  list(GET parts 2 demo_frames)
  set(demo_name dedicated_demo_type${demo_type})
  if(demo_type EQUAL 28 OR demo_variant GREATER 0)
    set(demo_name ${demo_name}_variant${demo_variant})
  endif()
  vld_tool_test(NAME ${demo_name} NEEDS Python3_FOUND
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dedicated/e2e_demo.py
            $<TARGET_FILE:veldrane> $<TARGET_FILE:dpacket_tool>
            ${CMAKE_CURRENT_BINARY_DIR}/dedicated_demo/${demo_name} ${demo_type} ${demo_variant} ${demo_frames})
  set_tests_properties(${demo_name} PROPERTIES TIMEOUT 150 LABELS long)
endforeach()

# The 68000 program of the EQ50 board (type 32), and the SS50 vector-CPU program
# written by its generator.
vld_m68k_programs(dedicated_m68k_programs ${DEDICATED_PROG_DIR} ${CMAKE_SOURCE_DIR}/tests/dedicated/programs/eq50_main.s)
add_dependencies(test_dedicated dedicated_m68k_programs)
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_custom_command(OUTPUT ${DEDICATED_PROG_DIR}/ss50_main.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DEDICATED_PROG_DIR}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/make_vcpu_program.py ${DEDICATED_PROG_DIR}/ss50_main.bin
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/tools/make_vcpu_program.py VERBATIM)
  add_custom_target(dedicated_vcpu_programs ALL DEPENDS ${DEDICATED_PROG_DIR}/ss50_main.bin)
  add_dependencies(test_dedicated dedicated_vcpu_programs)
endif()

# Microcontroller firmware of the boards with an MCS-51 (*.a51), assembled with as31.
find_program(AS31 as31)
file(GLOB DEDICATED_A51_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/dedicated/programs/*.a51)
if(AS31)
  set(dedicated_a51_bins)
  foreach(src ${DEDICATED_A51_SOURCES})
    get_filename_component(stem ${src} NAME_WE)
    set(bin ${DEDICATED_PROG_DIR}/${stem}.bin)
    add_custom_command(OUTPUT ${bin}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${DEDICATED_PROG_DIR}
      COMMAND ${AS31} -Fbin -O${bin} ${src}
      DEPENDS ${src} VERBATIM)
    list(APPEND dedicated_a51_bins ${bin})
  endforeach()
  add_custom_target(dedicated_a51_programs DEPENDS ${dedicated_a51_bins})
  add_dependencies(test_dedicated dedicated_a51_programs)
endif()

# The boards with their own schedules, end to end (one CTest a board).
foreach(board turbo bitmap t3 t3_16 vic_frogs vic_headon vic_music djboy board49 board49_v4 st50 ss50 eq50)
  vld_tool_test(NAME dedicated_end_to_end_${board} NEEDS Python3_FOUND
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dedicated/e2e_boards.py
            $<TARGET_FILE:veldrane> $<TARGET_FILE:dpacket_tool> ${DEDICATED_PROG_DIR}
            ${CMAKE_CURRENT_BINARY_DIR}/dedicated_e2e_${board} ${board})
  set_tests_properties(dedicated_end_to_end_${board} PROPERTIES TIMEOUT 120)
endforeach()
# The analog circuit runs slower than the other boards: two runs take over ten seconds.
set_tests_properties(dedicated_end_to_end_vic_frogs PROPERTIES LABELS long)

# Every board type 1-32 for 60 frames: its exit report against the golden text and
# its state dumps' sizes (about 20 s: labelled long).
vld_tool_test(NAME dedicated_exit_reports_all_types NEEDS Python3_FOUND
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dedicated/e2e_all_types.py
          $<TARGET_FILE:veldrane> $<TARGET_FILE:dpacket_tool> ${CMAKE_CURRENT_BINARY_DIR}/dedicated_all_types
          ${CMAKE_SOURCE_DIR}/tests/dedicated/golden/exit_reports.txt)
set_tests_properties(dedicated_exit_reports_all_types PROPERTIES TIMEOUT 300 LABELS "long;dedicated")
