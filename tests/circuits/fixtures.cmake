# Board behaviour tests that take more than about ten seconds (several simulated seconds of
# a whole board each; Borderline needs five quiet seconds before its channels are fired, and
# half a minute before its animal channel's pitch ramp has settled) are labelled long. The
# tests are discovered when ctest runs, so the label is set by a file ctest includes after
# the discovery.
set(_circuits_labels ${CMAKE_CURRENT_BINARY_DIR}/circuits_long_labels.cmake)
file(WRITE ${_circuits_labels}
  "set_tests_properties(ElimBehaviour.AllOnesIsSilent ElimBehaviour.BackgroundSpeedsAndGate\n"
  "  ElimBehaviour.SkitterAndEnemyShipTimers ElimBehaviour.ExplosionDecay ElimBehaviour.TorpedoPulseLength\n"
  "  ElimBehaviour.RunsRepeat\n"
  "  BrdrlineChannels.FiredAfterFiveQuietSeconds BrdrlineAnimal.PitchRisesDuringItsLongPulse\n"
  "  PROPERTIES LABELS long)\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_circuits_labels})

# Space Fury runs of a second and more of circuit time take many seconds of host time.
set(_spacfury_labels ${CMAKE_CURRENT_BINARY_DIR}/spacfury_long_labels.cmake)
file(WRITE ${_spacfury_labels}
  "set_tests_properties(SpacfuryBoardRun.MovingBandPassAndCraftsScale SpacfuryBoardRun.SilentWithEveryBitAtOne\n"
  "  PROPERTIES LABELS long)\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_spacfury_labels})
