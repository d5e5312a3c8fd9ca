# The end-to-end run: two 68000 programs assembled at build time (binutils for
# m68k), loaded by a synthetic script and run headless with a timed quit.
set(RUNNERS_PROG_DIR ${CMAKE_CURRENT_BINARY_DIR}/runners_programs)
set(RUNNERS_PROG_BINS)
foreach(stem e2e_cpu0 e2e_cpu1)
  set(src ${CMAKE_SOURCE_DIR}/tests/runners/programs/${stem}.s)
  set(bin ${RUNNERS_PROG_DIR}/${stem}.bin)
  add_custom_command(OUTPUT ${bin}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${RUNNERS_PROG_DIR}
    COMMAND m68k-linux-gnu-as -m68000 -o ${RUNNERS_PROG_DIR}/${stem}.o ${src}
    COMMAND m68k-linux-gnu-ld -Ttext=0 -e 0 -o ${RUNNERS_PROG_DIR}/${stem}.elf ${RUNNERS_PROG_DIR}/${stem}.o
    COMMAND m68k-linux-gnu-objcopy -O binary ${RUNNERS_PROG_DIR}/${stem}.elf ${bin}
    DEPENDS ${src} VERBATIM)
  list(APPEND RUNNERS_PROG_BINS ${bin})
endforeach()
add_custom_target(runners_programs DEPENDS ${RUNNERS_PROG_BINS})
add_dependencies(test_runners runners_programs)

find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME runners_end_to_end
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/runners/e2e_check.py
            $<TARGET_FILE:veldrane> ${RUNNERS_PROG_DIR}/e2e_cpu0.bin ${RUNNERS_PROG_DIR}/e2e_cpu1.bin
            ${CMAKE_CURRENT_BINARY_DIR}/runners_e2e)
  set_tests_properties(runners_end_to_end PROPERTIES TIMEOUT 120)
endif()
