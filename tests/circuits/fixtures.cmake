# Borderline runs of many seconds of circuit time (the board needs five quiet seconds
# before its channels are fired, and half a minute before its animal channel's pitch ramp
# has settled): labelled long. The tests are discovered when ctest runs, so the label is
# set by a file ctest includes after the discovery.
set(_brdrline_labels ${CMAKE_CURRENT_BINARY_DIR}/brdrline_long_labels.cmake)
file(WRITE ${_brdrline_labels}
  "set_tests_properties(BrdrlineChannels.FiredAfterFiveQuietSeconds BrdrlineAnimal.PitchRisesDuringItsLongPulse\n"
  "  PROPERTIES LABELS long)\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_brdrline_labels})
