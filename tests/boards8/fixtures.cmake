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

# Both families through the real program on the same packets: a timed run (picture and
# audio capture) and a scripted 600-frame run (exit report and state dump).
foreach(family s1 se)
  vld_tool_test(NAME boards8_end_to_end_${family} NEEDS Python3_FOUND
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/boards8/e2e_run.py ${family}
            $<TARGET_FILE:veldrane> ${S1E_PACKET_DIR} ${CMAKE_CURRENT_BINARY_DIR}/boards8_e2e_${family})
  set_tests_properties(boards8_end_to_end_${family} PROPERTIES TIMEOUT 120 LABELS "boards8;paced")
endforeach()
