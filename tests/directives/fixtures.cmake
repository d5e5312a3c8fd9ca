# veldrane --test-gcs on one synthetic script per board family, against the load
# fingerprint computed apart in Python (tests/tools/directive_fingerprint_check.py).
find_package(Python3 COMPONENTS Interpreter)
vld_tool_test(NAME directives_test_gcs_fingerprints NEEDS Python3_FOUND
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/directive_fingerprint_check.py
          $<TARGET_FILE:veldrane> ${CMAKE_CURRENT_BINARY_DIR}/directive_fingerprints)
set_tests_properties(directives_test_gcs_fingerprints PROPERTIES TIMEOUT 180)
