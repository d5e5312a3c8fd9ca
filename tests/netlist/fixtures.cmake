# The ngspice comparisons run ngspice on every deck of tests/netlist/decks (about 40 s
# when nothing is cached in the build tree, 16 s for the Head On network), and every board on both solver paths
# (about 25 s): labelled long. The tests are discovered when
# ctest runs, so the label is set by a file ctest includes after the discovery.
set(_nl_labels ${CMAKE_CURRENT_BINARY_DIR}/netlist_long_labels.cmake)
file(WRITE ${_nl_labels}
  "set_tests_properties(netlist_decks.tight_against_ngspice netlist_decks.board_settings_against_ngspice\n"
  "  netlist_decks.board_figures_against_ngspice\n"
  "  netlist_headon.whole_network_against_ngspice\n"
  "  netlist_board_paths.reference_path_gives_the_same_samples_on_every_board\n"
  "  PROPERTIES LABELS long)\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_nl_labels})
