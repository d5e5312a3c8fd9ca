# The public 68000 single-step suite through tools/m68k_conformance (skips with code 77
# when the suite is absent). About half a minute on one core.
add_test(NAME m68k_conformance
  COMMAND m68k_conformance ${CMAKE_SOURCE_DIR}/../shared/testdata/m68000-json
          --skips ${CMAKE_SOURCE_DIR}/tests/cpu68k/m68k_conformance_skips.tsv)
set_tests_properties(m68k_conformance PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 LABELS long)
