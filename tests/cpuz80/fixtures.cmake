# The documented-flags Z80 exerciser on each build present, through the z80_cpm tool.
# Labelled long: about 10-25 s per build in a Release build.
foreach(z80_build 1 2 3 4 5 6)
  add_test(NAME z80_zexdoc_build${z80_build}
           COMMAND ${CMAKE_COMMAND}
                   -DTOOL=$<TARGET_FILE:z80_cpm> -DBUILD=${z80_build}
                   -DCOM=${CMAKE_SOURCE_DIR}/../shared/testdata/z80-cpm/zexdoc.com
                   -DEXPECTED=${CMAKE_CURRENT_LIST_DIR}/zexdoc_expected_failures.txt
                   -P ${CMAKE_CURRENT_LIST_DIR}/zexdoc_check.cmake)
  set_tests_properties(z80_zexdoc_build${z80_build} PROPERTIES
                       LABELS long TIMEOUT 900 SKIP_REGULAR_EXPRESSION "SKIPPED:")
endforeach()

# The public single-step suite through every build: about 25 s in a Release build and
# many minutes in the sanitizer build, so labelled long. The test is discovered when
# ctest runs, so the label comes from a file ctest includes after the discovery.
set(_z80_labels ${CMAKE_CURRENT_BINARY_DIR}/cpuz80_long_labels.cmake)
file(WRITE ${_z80_labels}
  "set_tests_properties(Z80JsonSuite.SingleStepTestsOnEveryBuild PROPERTIES LABELS \"cpuz80;long\")\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_z80_labels})
