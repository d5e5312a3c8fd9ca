# The documents against the tree: the folders they name exist, the switches README
# lists are read by the program.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME core_docs_match_the_tree
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/docs_check.py ${CMAKE_SOURCE_DIR})
endif()
