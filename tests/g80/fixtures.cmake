# Synthetic G-80 raster packets: one z80asm-assembled main program per kind (the
# kind picks the program's parts), the kind-6 sound program, the 8035 and
# uPD7751-type programs as bytes, put into G833 packets by the generator in
# tests/tools (which also makes each kind's sound data).
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(G80_DIR ${CMAKE_CURRENT_BINARY_DIR}/g80_fixtures)
set(G80_SRC ${CMAKE_SOURCE_DIR}/tests/g80/programs)
set(G80_GEN ${CMAKE_SOURCE_DIR}/tests/tools/make_board8_packets.py)
file(MAKE_DIRECTORY ${G80_DIR})
# Helper programs first; z80asm runs in the fixture folder, where incbin finds them.
foreach(pair "usb_sound|${CMAKE_SOURCE_DIR}/tests/zaxxon/programs/usb_sound.asm"
             "g80_sound6|${G80_SRC}/g80_sound6.asm" "speech8035|${G80_SRC}/speech8035.asm"
             "upd7751|${G80_SRC}/upd7751.asm")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 stem)
  list(GET pair 1 src)
  add_custom_command(OUTPUT ${G80_DIR}/${stem}.bin
    COMMAND z80asm -o ${G80_DIR}/${stem}.bin ${src}
    DEPENDS ${src} WORKING_DIRECTORY ${G80_DIR} VERBATIM)
endforeach()
set(G80_OUTPUTS)
set(G80_SOUND_1 ${G80_DIR}/speech8035.bin)
set(G80_SOUND_4 ${G80_DIR}/upd7751.bin)
set(G80_SOUND_6 ${G80_DIR}/g80_sound6.bin)
foreach(kind 1 2 3 4 5 6)
  file(WRITE ${G80_DIR}/main${kind}.asm "kind: equ ${kind}\n include \"${G80_SRC}/g80_main.asm\"\n")
  add_custom_command(OUTPUT ${G80_DIR}/main${kind}.bin
    COMMAND z80asm -o ${G80_DIR}/main${kind}.bin ${G80_DIR}/main${kind}.asm
    DEPENDS ${G80_SRC}/g80_main.asm ${G80_DIR}/usb_sound.bin WORKING_DIRECTORY ${G80_DIR} VERBATIM)
  set(sound ${G80_SOUND_${kind}})
  add_custom_command(OUTPUT ${G80_DIR}/g${kind}.pak
    COMMAND ${Python3_EXECUTABLE} ${G80_GEN} g80 ${kind} ${G80_DIR}/main${kind}.bin ${sound} ${G80_DIR}/g${kind}.pak
    DEPENDS ${G80_GEN} ${G80_DIR}/main${kind}.bin ${sound} VERBATIM)
  list(APPEND G80_OUTPUTS ${G80_DIR}/g${kind}.pak)
endforeach()
add_custom_target(g80_fixtures DEPENDS ${G80_OUTPUTS})
add_dependencies(test_g80 g80_fixtures)
target_compile_definitions(test_g80 PRIVATE VLD_G80_FIXTURES="${G80_DIR}")

# The real program on the synthetic packets (script shared with the Zaxxon family).
set(G80_RUN ${CMAKE_SOURCE_DIR}/tests/zaxxon/family_run.py)
add_test(NAME g80_run_timed_kind6
  COMMAND ${Python3_EXECUTABLE} ${G80_RUN} timed $<TARGET_FILE:veldrane> g80 6 ${G80_DIR}/g6.pak
          ${CMAKE_CURRENT_BINARY_DIR}/g80_run_timed)
add_test(NAME g80_run_600_frames_kind5
  COMMAND ${Python3_EXECUTABLE} ${G80_RUN} frames $<TARGET_FILE:veldrane> g80 5 ${G80_DIR}/g5.pak
          ${CMAKE_CURRENT_BINARY_DIR}/g80_run_frames)
set_tests_properties(g80_run_timed_kind6 PROPERTIES TIMEOUT 120)
set_tests_properties(g80_run_600_frames_kind5 PROPERTIES TIMEOUT 120 LABELS long)
