# The public 68000 single-step suite through tools/m68k_conformance (skips with code 77
# when the suite is absent). About half a minute on one core.
add_test(NAME m68k_conformance
  COMMAND m68k_conformance ${CMAKE_SOURCE_DIR}/../shared/testdata/m68000-json
          --skips ${CMAKE_SOURCE_DIR}/tests/cpu68k/m68k_conformance_skips.tsv)
set_tests_properties(m68k_conformance PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 LABELS long)

# 68000 programs assembled at build time (binutils for m68k), linked at address 0 and
# turned into flat binaries that the tests load as code images.
set(M68K_PROG_DIR ${CMAKE_CURRENT_BINARY_DIR}/m68k_programs)
file(GLOB M68K_PROG_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/cpu68k/programs/*.s)
set(M68K_PROG_BINS)
foreach(src ${M68K_PROG_SOURCES})
  get_filename_component(stem ${src} NAME_WE)
  set(bin ${M68K_PROG_DIR}/${stem}.bin)
  add_custom_command(OUTPUT ${bin}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${M68K_PROG_DIR}
    COMMAND m68k-linux-gnu-as -m68000 -o ${M68K_PROG_DIR}/${stem}.o ${src}
    COMMAND m68k-linux-gnu-ld -Ttext=0 -e 0 -o ${M68K_PROG_DIR}/${stem}.elf ${M68K_PROG_DIR}/${stem}.o
    COMMAND m68k-linux-gnu-objcopy -O binary ${M68K_PROG_DIR}/${stem}.elf ${bin}
    DEPENDS ${src} VERBATIM)
  list(APPEND M68K_PROG_BINS ${bin})
endforeach()
add_custom_target(m68k_programs DEPENDS ${M68K_PROG_BINS})
add_dependencies(test_cpu68k m68k_programs)
