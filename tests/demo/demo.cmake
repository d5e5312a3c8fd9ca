# The bundled demo game through the real program, headless for 5 seconds: the picture
# changes, the right key moves the ship, the audio capture is not silent.
add_test(NAME demo
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/demo_run.py $<TARGET_FILE:veldrane> ${VLD_DEMO_DIR}
          ${CMAKE_CURRENT_BINARY_DIR}/demo_run)
set_tests_properties(demo PROPERTIES TIMEOUT 120 LABELS "demo;paced")
