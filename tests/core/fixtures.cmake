# The documents against the tree: the folders they name exist, the switches README
# lists are read by the program.
find_package(Python3 COMPONENTS Interpreter)
vld_tool_test(NAME core_docs_match_the_tree NEEDS Python3_FOUND
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/docs_check.py ${CMAKE_SOURCE_DIR})

# The program run once per validator case (over 200 runs of veldrane): a few seconds
# optimised, most of a minute in the sanitizer build, whose suite leaves out the long
# tests; the same cases run in-process there (GcsValidate). Labelled long. The tests are
# discovered when ctest runs, so the label is set by a file ctest includes after it.
set(_core_labels ${CMAKE_CURRENT_BINARY_DIR}/core_long_labels.cmake)
file(WRITE ${_core_labels}
  "set_tests_properties(GcsProgram.EveryValidatorCaseReportsOnBothStreams PROPERTIES LABELS \"core;long\")\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_core_labels})
