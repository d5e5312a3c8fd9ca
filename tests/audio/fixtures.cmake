# fuzz_wav: the WAV loader under libFuzzer (configure with -DVLD_FUZZ=ON and CXX=clang++), or a
# replay program for saved inputs with other compilers. Built from the audio sources directly
# so the fuzzer sees their coverage.
if(VLD_FUZZ AND NOT EXISTS ${CMAKE_SOURCE_DIR}/fuzz/fuzz_wav.cpp)
  set(_vld_fuzz_src
    ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_wav.cpp
    ${CMAKE_SOURCE_DIR}/src/sound/audio_lib.cpp
    ${CMAKE_SOURCE_DIR}/src/sound/audio_wavfile.cpp
    ${CMAKE_SOURCE_DIR}/src/sound/mixer.cpp
    ${CMAKE_SOURCE_DIR}/src/sound/wave_out.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/host/host_audio.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/host/host_clock.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/host/host_window.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/host/host_keys.cpp)
  add_executable(fuzz_wav ${_vld_fuzz_src})
  target_include_directories(fuzz_wav PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(fuzz_wav PRIVATE PkgConfig::SDL2)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(fuzz_wav PRIVATE -fsanitize=fuzzer,address,undefined -g)
    target_link_options(fuzz_wav PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    target_compile_options(fuzz_wav PRIVATE -fsanitize=address,undefined -g)
    target_link_options(fuzz_wav PRIVATE -fsanitize=address,undefined)
  endif()
endif()
