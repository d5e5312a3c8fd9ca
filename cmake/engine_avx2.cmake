# The circuit simulator's engine built a second time, for processors with AVX2
# (src/netlist/analog/engine_copy.h; engine_choice.cpp picks a build when an engine is made).
# The engine's sources (analog/ and digital/, but engine_choice.cpp) are compiled once more
# with -mavx2 and VLD_ENGINE_AVX2, which puts their own code in the inline namespace
# netlist::avx2. AVX2 alone leaves fused multiply-add off (-mno-fma keeps it off whatever
# else is set), and nothing here allows reassociation, so every product and sum rounds as in
# the baseline build: the samples are the same to the bit.
# The copy also compiles, for itself, the inline functions and template instances of every
# header it uses (std::vector<double>'s members, the event queue, ...). Those are weak
# symbols, and the linker would merge them with the baseline's: a baseline caller could run
# the AVX2 build of one. So the copy's objects are linked into one relocatable object with
# their section groups dissolved (--force-group-allocation: the copy keeps its own instance
# of each), and every symbol but the entry point netlist::avx2::new_engine is then made
# local: nothing built for AVX2 can satisfy a reference from outside the copy.
# check_engine_avx2.cmake verifies that on the result, and that no code of the copy runs at
# start-up (static initialisers would run on any processor). The sanitizer and fuzz builds
# go without the copy (they run the baseline build of the same sources).
option(VLD_ENGINE_AVX2 "Build the circuit simulator's engine a second time for processors with AVX2" ON)
if(VLD_ENGINE_AVX2 AND NOT VLD_SANITIZE AND NOT VLD_FUZZ AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64"
   AND CMAKE_LINKER AND CMAKE_OBJCOPY AND CMAKE_NM AND CMAKE_READELF)
  file(GLOB _vld_engine_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/netlist/analog/*.cpp
       ${CMAKE_SOURCE_DIR}/src/netlist/digital/*.cpp)
  list(REMOVE_ITEM _vld_engine_sources ${CMAKE_SOURCE_DIR}/src/netlist/analog/engine_choice.cpp)
  add_library(vld_netlist_avx2 OBJECT ${_vld_engine_sources})
  target_include_directories(vld_netlist_avx2 PRIVATE ${CMAKE_SOURCE_DIR}/src)
  # GCC gives static data of inline functions and class templates a binding of its own
  # (STB_GNU_UNIQUE), which objcopy cannot make local; plain weak symbols it can.
  target_compile_options(vld_netlist_avx2 PRIVATE -mavx2 -mno-fma $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  target_compile_definitions(vld_netlist_avx2 PRIVATE VLD_ENGINE_AVX2)

  set(_vld_engine_obj ${CMAKE_BINARY_DIR}/netlist_engine_avx2.o)
  set(_vld_engine_entry _ZN7netlist4avx210new_engineERNS_7machineE)
  add_custom_command(OUTPUT ${_vld_engine_obj}
    COMMAND ${CMAKE_LINKER} -r --force-group-allocation -o ${_vld_engine_obj}.part
            $<TARGET_OBJECTS:vld_netlist_avx2>
    COMMAND ${CMAKE_OBJCOPY} --keep-global-symbol=${_vld_engine_entry} ${_vld_engine_obj}.part
            ${_vld_engine_obj}
    COMMAND ${CMAKE_COMMAND} -E rm ${_vld_engine_obj}.part
    COMMAND ${CMAKE_COMMAND} -DOBJ=${_vld_engine_obj} -DENTRY=${_vld_engine_entry} -DNM=${CMAKE_NM}
            -DREADELF=${CMAKE_READELF} -P ${CMAKE_SOURCE_DIR}/cmake/check_engine_avx2.cmake
    DEPENDS vld_netlist_avx2 $<TARGET_OBJECTS:vld_netlist_avx2> ${CMAKE_SOURCE_DIR}/cmake/check_engine_avx2.cmake
    COMMENT "Linking the AVX2 build of the circuit simulator's engine"
    COMMAND_EXPAND_LISTS VERBATIM)
  set_source_files_properties(${_vld_engine_obj} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(vld_netlist PRIVATE ${_vld_engine_obj})
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/netlist/analog/engine_choice.cpp
    PROPERTIES COMPILE_DEFINITIONS VLD_HAVE_ENGINE_AVX2)
endif()
