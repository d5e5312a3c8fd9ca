# The front-end tests read the logo picture the build draws beside the program.
add_dependencies(test_frontend vdlogo)
target_compile_definitions(test_frontend PRIVATE VLD_LOGO_PCX="${VLD_LOGO_PCX}")

# Runs of the real program through its front end (see selector_run.py).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  foreach(check selector list)
    add_test(NAME frontend_run_${check}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/frontend/selector_run.py ${check}
              $<TARGET_FILE:veldrane> ${VLD_LOGO_PCX} ${CMAKE_CURRENT_BINARY_DIR}/frontend_run_${check})
    set_tests_properties(frontend_run_${check} PROPERTIES TIMEOUT 120 LABELS automation)
  endforeach()
endif()
