# The MCS-51 end-to-end program, assembled at build time with as31 (Debian as31).
set(MCS51_PROG_DIR ${CMAKE_CURRENT_BINARY_DIR}/mcs51_programs)
find_program(AS31 as31)
if(AS31)
  set(src ${CMAKE_SOURCE_DIR}/tests/mcs51/programs/sort_sum.asm)
  set(bin ${MCS51_PROG_DIR}/sort_sum.bin)
  add_custom_command(OUTPUT ${bin}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MCS51_PROG_DIR}
    COMMAND ${AS31} -Fbin -O${bin} ${src}
    DEPENDS ${src} VERBATIM)
  add_custom_target(mcs51_programs DEPENDS ${bin})
  add_dependencies(test_mcs51 mcs51_programs)
endif()
target_compile_definitions(test_mcs51 PRIVATE VLD_MCS51_PROGRAMS="${MCS51_PROG_DIR}")
