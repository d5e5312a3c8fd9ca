# Synthetic Zaxxon-family packets: z80asm-assembled programs (the universal sound
# board's 8035 program is bytes in z80asm's db form) put into ZX32 packets by the
# generator in tests/tools.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(ZX_DIR ${CMAKE_CURRENT_BINARY_DIR}/zaxxon_fixtures)
set(ZX_SRC ${CMAKE_SOURCE_DIR}/tests/zaxxon/programs)
set(ZX_GEN ${CMAKE_SOURCE_DIR}/tests/tools/make_board8_packets.py)
set(ZX_OUTPUTS)
foreach(stem zaxxon_main congo_main congo_sound usb_sound)
  add_custom_command(OUTPUT ${ZX_DIR}/${stem}.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZX_DIR}
    COMMAND z80asm -o ${ZX_DIR}/${stem}.bin ${ZX_SRC}/${stem}.asm
    DEPENDS ${ZX_SRC}/${stem}.asm VERBATIM)
endforeach()
foreach(kind 1 2 4 5 6)
  set(sound)
  if(kind GREATER 4)
    set(sound ${ZX_DIR}/usb_sound.bin)
  endif()
  add_custom_command(OUTPUT ${ZX_DIR}/zx${kind}.pak
    COMMAND ${Python3_EXECUTABLE} ${ZX_GEN} zaxxon ${kind} ${ZX_DIR}/zaxxon_main.bin ${sound} ${ZX_DIR}/zx${kind}.pak
    DEPENDS ${ZX_GEN} ${ZX_DIR}/zaxxon_main.bin ${ZX_DIR}/usb_sound.bin VERBATIM)
  list(APPEND ZX_OUTPUTS ${ZX_DIR}/zx${kind}.pak)
endforeach()
add_custom_command(OUTPUT ${ZX_DIR}/zx3.pak
  COMMAND ${Python3_EXECUTABLE} ${ZX_GEN} zaxxon 3 ${ZX_DIR}/congo_main.bin ${ZX_DIR}/congo_sound.bin ${ZX_DIR}/zx3.pak
  DEPENDS ${ZX_GEN} ${ZX_DIR}/congo_main.bin ${ZX_DIR}/congo_sound.bin VERBATIM)
list(APPEND ZX_OUTPUTS ${ZX_DIR}/zx3.pak)
add_custom_target(zaxxon_fixtures DEPENDS ${ZX_OUTPUTS})
add_dependencies(test_zaxxon zaxxon_fixtures)
target_compile_definitions(test_zaxxon PRIVATE VLD_ZAXXON_FIXTURES="${ZX_DIR}")

# The real program on the synthetic packets, headless: a timed run (picture and
# captured sound) and a 600-frame event-script run (exit report and state dump).
set(FAMILY_RUN ${CMAKE_SOURCE_DIR}/tests/zaxxon/family_run.py)
add_test(NAME zaxxon_run_timed_kind5
  COMMAND ${Python3_EXECUTABLE} ${FAMILY_RUN} timed $<TARGET_FILE:veldrane> zaxxon 5 ${ZX_DIR}/zx5.pak
          ${CMAKE_CURRENT_BINARY_DIR}/zaxxon_run_timed)
add_test(NAME zaxxon_run_600_frames_kind3
  COMMAND ${Python3_EXECUTABLE} ${FAMILY_RUN} frames $<TARGET_FILE:veldrane> zaxxon 3 ${ZX_DIR}/zx3.pak
          ${CMAKE_CURRENT_BINARY_DIR}/zaxxon_run_frames)
set_tests_properties(zaxxon_run_timed_kind5 PROPERTIES TIMEOUT 120)
set_tests_properties(zaxxon_run_600_frames_kind3 PROPERTIES TIMEOUT 120 LABELS long)
