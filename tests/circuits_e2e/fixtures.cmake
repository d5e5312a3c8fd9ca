# The analog sound boards end to end: the latch player assembled at build time, and the
# veldrane program the tests run headless.
set(CIRCUITS_E2E_PROG_DIR ${CMAKE_CURRENT_BINARY_DIR}/circuits_e2e_programs)
vld_z80_programs(circuits_e2e_programs ${CIRCUITS_E2E_PROG_DIR}
  ${CMAKE_SOURCE_DIR}/tests/circuits_e2e/programs/latch_player.asm)
add_dependencies(test_circuits_e2e circuits_e2e_programs veldrane)
target_compile_definitions(test_circuits_e2e PRIVATE
  VLD_E2E_PROGRAMS="${CIRCUITS_E2E_PROG_DIR}"
  VLD_VELDRANE="$<TARGET_FILE:veldrane>")
# Each board runs twice for several seconds of circuit time: labelled long. The tests are
# discovered when ctest runs, so the label is set by a file ctest includes after that.
set(_circuits_e2e_labels ${CMAKE_CURRENT_BINARY_DIR}/circuits_e2e_long_labels.cmake)
file(WRITE ${_circuits_e2e_labels}
  "set_tests_properties(CircuitEndToEnd.Frogs CircuitEndToEnd.Borderline CircuitEndToEnd.Eliminator\n"
  "  CircuitEndToEnd.Zektor CircuitEndToEnd.SpaceWars CircuitEndToEnd.SpaceFury PROPERTIES LABELS \"circuits_e2e;long\")\n"
  # Paced by the host clock: its sample count needs a host that keeps up with real time.
  "set_tests_properties(CircuitEndToEnd.FrogsReachesTheOutputDriver PROPERTIES LABELS \"circuits_e2e;paced\")\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_circuits_e2e_labels})
