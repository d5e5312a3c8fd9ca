# ZIP archives for the reader's tests, written by tests/tools/make_zip_fixtures.py
# (Python's standard zipfile and zlib) into the build folder.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  set(VLD_ZIP_FIXTURES ${CMAKE_CURRENT_BINARY_DIR}/zip_fixtures)
  add_custom_command(OUTPUT ${VLD_ZIP_FIXTURES}/manifest.tsv
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/make_zip_fixtures.py ${VLD_ZIP_FIXTURES}
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/tools/make_zip_fixtures.py VERBATIM)
  add_custom_target(zip_fixtures DEPENDS ${VLD_ZIP_FIXTURES}/manifest.tsv)
  add_dependencies(test_rom zip_fixtures)
endif()

# veldrane --test-gcs on a synthetic script with loose and zipped ROMs, against a
# fingerprint computed apart in Python.
vld_tool_test(NAME rom_test_gcs_fingerprint NEEDS Python3_FOUND
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/zip_rom_fingerprint_check.py
          $<TARGET_FILE:veldrane> ${CMAKE_CURRENT_BINARY_DIR}/rom_fingerprint)
set_tests_properties(rom_test_gcs_fingerprint PROPERTIES TIMEOUT 120)
