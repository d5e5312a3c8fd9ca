# Synthetic System 1 and System E packets from the generator in tests/tools.
find_package(Python3 COMPONENTS Interpreter)
set(S1E_PACKET_DIR ${CMAKE_CURRENT_BINARY_DIR}/s1e_packets)
if(Python3_FOUND)
  set(gen ${CMAKE_SOURCE_DIR}/tests/tools/make_s1e_packets.py)
  add_custom_command(OUTPUT ${S1E_PACKET_DIR}/S1TEST.BIN ${S1E_PACKET_DIR}/SETEST.BIN
    COMMAND ${Python3_EXECUTABLE} ${gen} ${S1E_PACKET_DIR}
    DEPENDS ${gen} VERBATIM)
  add_custom_target(s1e_packets DEPENDS ${S1E_PACKET_DIR}/S1TEST.BIN ${S1E_PACKET_DIR}/SETEST.BIN)
  add_dependencies(test_boards8 s1e_packets)
endif()
target_compile_definitions(test_boards8 PRIVATE VLD_S1E_PACKETS="${S1E_PACKET_DIR}")
