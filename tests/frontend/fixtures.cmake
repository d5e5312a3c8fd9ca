# The front-end tests read the logo picture the build draws beside the program.
add_dependencies(test_frontend vdlogo)
target_compile_definitions(test_frontend PRIVATE VLD_LOGO_PCX="${VLD_LOGO_PCX}")

# Runs of the real program through its front end (see selector_run.py).
find_package(Python3 COMPONENTS Interpreter)
foreach(check selector frames restart list)
  vld_tool_test(NAME frontend_run_${check} NEEDS Python3_FOUND
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/frontend/selector_run.py ${check}
            $<TARGET_FILE:veldrane> ${VLD_LOGO_PCX} ${CMAKE_CURRENT_BINARY_DIR}/frontend_run_${check})
  set_tests_properties(frontend_run_${check} PROPERTIES TIMEOUT 120 LABELS automation)
endforeach()

# "make demo"'s script asked for the selector (run headless, as without a display; its
# scratch folders go below the build folder): the systems page, the System E list with
# the bundled demo, and the demo started from it.
set(DEMO_TMP ${CMAKE_CURRENT_BINARY_DIR}/demo_tmp)
add_test(NAME frontend_demo_starts_in_selector
  COMMAND sh -c "rm -rf '${DEMO_TMP}' && mkdir -p '${DEMO_TMP}' && env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR='${DEMO_TMP}' VLD_TEST_SECONDS=6 bash tools/demo.sh '${CMAKE_BINARY_DIR}' select"
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(frontend_demo_starts_in_selector PROPERTIES TIMEOUT 60 LABELS "automation;paced"
  PASS_REGULAR_EXPRESSION "front-end events ---\nSYSTEMS noname\nSystem E noname\nSELECT_GAME noname\n")
