# Profile-guided optimisation of the circuit simulator (option VLD_PGO; GCC only).
# The simulator's engine is branchy, interpreter-like code: which way its branches go
# and which calls are hot depends on the circuits, not on anything the compiler can see.
# GCC compiles it better (block layout, inlining, unrolling of the hot loops) from counts
# of a real run: every analog board runs about 4 % fewer instructions (docs/architecture.md,
# "How the circuit simulator is compiled"). The counts change no floating-point
# operation, so the samples are the same to the bit.
#
# How: the same sources are configured a second time, in <build>/pgo/train, with
# VLD_PGO_STAGE=train. There the targets of VLD_PGO_TARGETS are instrumented
# (-fprofile-generate) and only the training program tools/pgo/pgo_train.cpp is built (a
# fixed run of the six analog boards, idle and busy). This build runs it, and its counts
# (<build>/pgo/profile/*.gcda) are what the same targets here are compiled with
# (-fprofile-use). -fprofile-prefix-path names each count file after its object's path
# below its own build folder, so the training build's CMakeFiles/vld_netlist.dir/...o
# serves this build's object of the same name. Every source of those targets depends on
# the training run's stamp: a change to any of them builds and runs the training program
# again and recompiles them all with the new counts (no profile is checked in: the counts
# belong to one compiler version). Functions the training never reaches are compiled as
# without a profile (-fprofile-partial-training), the reference path among them.
# A training program that fails stops the build: a build that fell back quietly would pass
# every test and still miss its speed; configure with -DVLD_PGO=OFF to build without.
set(VLD_PGO_TARGETS vld_netlist)
if(TARGET vld_netlist_avx2)
  list(APPEND VLD_PGO_TARGETS vld_netlist_avx2)  # the engine's AVX2 build (engine_avx2.cmake)
endif()

if(VLD_PGO_STAGE STREQUAL "train")
  foreach(t ${VLD_PGO_TARGETS})
    target_compile_options(${t} PRIVATE -fprofile-generate=${VLD_PGO_PROFILE_DIR}
                           -fprofile-prefix-path=${CMAKE_BINARY_DIR} -fprofile-update=single)
  endforeach()
  # The wrapper and the circuits it drives are not instrumented: the program links the
  # outer build's archives of them (VLD_PGO_LINKED) rather than compiling them again.
  add_executable(pgo_train ${CMAKE_SOURCE_DIR}/tools/pgo/pgo_train.cpp)
  target_link_libraries(pgo_train PRIVATE "$<LINK_GROUP:RESCAN,${VLD_PGO_LINKED},vld_netlist>" m)
  target_link_options(pgo_train PRIVATE -fprofile-generate)
  return()
endif()

set(_vld_pgo_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT VLD_SANITIZE AND NOT VLD_FUZZ)
  set(_vld_pgo_default ON)
endif()
option(VLD_PGO "Compile the circuit simulator with the counts of a training run (GCC)" ${_vld_pgo_default})
cmake_host_system_information(RESULT _vld_cores QUERY NUMBER_OF_LOGICAL_CORES)
set(VLD_PGO_JOBS ${_vld_cores} CACHE STRING "Parallel jobs of the training build")
if(NOT VLD_PGO)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR VLD_SANITIZE OR VLD_FUZZ)
  message(FATAL_ERROR "VLD_PGO needs GCC and a build without sanitizers or fuzzing")
endif()

set(_vld_pgo ${CMAKE_BINARY_DIR}/pgo)
set(_vld_pgo_linked vld_gvnet48 vld_circuits)
set(_vld_pgo_exe ${_vld_pgo}/train/pgo_train)
# The training build is configured on every build (its settings follow this one's, and a
# configured folder takes about a second) and builds only what the program needs.
add_custom_target(vld_pgo_train_build
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${_vld_pgo}/train -G ${CMAKE_GENERATOR}
          -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
          -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}
          -DVLD_USE_LLD=${VLD_USE_LLD} -DVLD_ENGINE_AVX2=${VLD_ENGINE_AVX2}
          -DVLD_BUILD_TESTS=OFF -DVLD_BUILD_BENCH=OFF
          -DVLD_PGO_STAGE=train -DVLD_PGO_PROFILE_DIR=${_vld_pgo}/profile
          "-DVLD_PGO_LINKED=$<JOIN:$<TARGET_FILE:vld_gvnet48>;$<TARGET_FILE:vld_circuits>,$<COMMA>>"
  COMMAND ${CMAKE_COMMAND} --build ${_vld_pgo}/train --target pgo_train -j ${VLD_PGO_JOBS}
  BYPRODUCTS ${_vld_pgo_exe}
  COMMENT "Building the circuit simulator's training program (instrumented)" VERBATIM)
# Counts accumulate in existing files: each run starts from none.
add_custom_command(OUTPUT ${_vld_pgo}/profile.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_vld_pgo}/profile
  COMMAND ${_vld_pgo_exe}
  COMMAND ${CMAKE_COMMAND} -E touch ${_vld_pgo}/profile.stamp
  DEPENDS ${_vld_pgo_exe} vld_pgo_train_build
  COMMENT "Training the circuit simulator (six boards, idle and busy)" VERBATIM)
add_dependencies(vld_pgo_train_build ${_vld_pgo_linked})
add_custom_target(vld_pgo_profile DEPENDS ${_vld_pgo}/profile.stamp)

foreach(t ${VLD_PGO_TARGETS})
  target_compile_options(${t} PRIVATE -fprofile-use=${_vld_pgo}/profile -fprofile-partial-training
                         -fprofile-prefix-path=${CMAKE_BINARY_DIR} -Wno-missing-profile)
  add_dependencies(${t} vld_pgo_profile)
  get_target_property(_srcs ${t} SOURCES)
  list(FILTER _srcs INCLUDE REGEX "\\.cpp$")
  set_property(SOURCE ${_srcs} APPEND PROPERTY OBJECT_DEPENDS ${_vld_pgo}/profile.stamp)
endforeach()
