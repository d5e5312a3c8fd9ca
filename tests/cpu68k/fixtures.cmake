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
vld_m68k_programs(m68k_programs ${M68K_PROG_DIR} ${M68K_PROG_SOURCES})
add_dependencies(test_cpu68k m68k_programs)
