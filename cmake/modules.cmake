# vld_module(NAME DIR): a static library of every .cpp file below DIR.
# A folder with no sources yet still yields a library, so the link line stays fixed.
function(vld_module name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    set(empty ${CMAKE_BINARY_DIR}/empty/${name}.cpp)
    file(WRITE ${empty} "// ${dir} has no sources yet\n")
    set(srcs ${empty})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# vld_test_options(TARGET): the compile options of the test code (the test binaries and
# the library that builds their shared precompiled header, which must agree).
function(vld_test_options target)
  # The tests' own code is glue around the libraries, which keep their optimisation:
  # -O1 builds it a fifth quicker.
  if(NOT VLD_SANITIZE AND NOT VLD_FUZZ)
    target_compile_options(${target} PRIVATE -O1)
  endif()
  # GCC 12 does not treat the standard library's headers as system headers when they
  # come from a precompiled header, so its known false report of std::string's
  # operator+ copying out of bounds (-Warray-bounds, -Wstringop-overflow) shows in the
  # test code. The test code's real out-of-bounds accesses are the sanitizer build's to
  # catch, at run time.
  if(VLD_TEST_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
endfunction()

# vld_test_dir(DIR): one GoogleTest executable per folder below tests/, named test_<folder>.
function(vld_test_dir dir)
  get_filename_component(leaf ${dir} NAME)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${leaf} ${srcs})
  target_link_libraries(test_${leaf} PRIVATE vld_all GTest::gtest_main ZLIB::ZLIB)
  target_include_directories(test_${leaf} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  vld_test_options(test_${leaf})
  if(TARGET vld_test_pch)
    target_precompile_headers(test_${leaf} REUSE_FROM vld_test_pch)
  endif()
  target_compile_definitions(test_${leaf} PRIVATE
    VLD_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VLD_SHARED_TESTDATA="${CMAKE_SOURCE_DIR}/../shared/testdata"
    VLD_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  gtest_discover_tests(test_${leaf} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} PROPERTIES TIMEOUT 600 LABELS ${leaf})
  # A folder may add fixtures (assembled programs, golden files) in its own fixtures.cmake.
  if(EXISTS ${dir}/fixtures.cmake)
    include(${dir}/fixtures.cmake)
  endif()
endfunction()

# vld_tool_test(NAME TEST NEEDS VAR... COMMAND ARGS...): add_test(NAME TEST COMMAND
# ARGS...) when every VAR is true (what find_program or find_package found at configure
# time). Otherwise the configure step says so, and a test of that name prints
# "SKIPPED:" and the missing tools (named by their variables: AS31 is as31,
# Python3_FOUND is python3) and is counted as skipped, so a run without the tool lists
# the test as not run instead of dropping it. Properties set on TEST afterwards apply
# to either.
function(vld_tool_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "NEEDS;COMMAND")
  set(missing)
  foreach(var ${arg_NEEDS})
    if(NOT ${var})
      string(REGEX REPLACE "_FOUND$" "" tool ${var})
      string(TOLOWER ${tool} tool)
      list(APPEND missing ${tool})
    endif()
  endforeach()
  if(NOT missing)
    add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
    return()
  endif()
  list(JOIN missing " and " missing)
  message(STATUS "${arg_NAME} will be skipped: ${missing} not found")
  add_test(NAME ${arg_NAME}
    COMMAND ${CMAKE_COMMAND} -E echo "SKIPPED: ${missing} not found when the build was configured")
  set_tests_properties(${arg_NAME} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
endfunction()

# vld_m68k_programs(TARGET OUTDIR SOURCES...): 68000 programs assembled at build time
# (binutils for m68k), linked at address 0 and turned into flat binaries OUTDIR/<stem>.bin;
# TARGET builds them all. The ELF files stay beside them for objdump. The programs include
# their shared vector table (tests/boards68k/vectors68k.inc).
function(vld_m68k_programs target outdir)
  set(includes ${CMAKE_SOURCE_DIR}/tests/boards68k)
  set(bins)
  foreach(src ${ARGN})
    get_filename_component(stem ${src} NAME_WE)
    set(bin ${outdir}/${stem}.bin)
    add_custom_command(OUTPUT ${bin}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND m68k-linux-gnu-as -m68000 -I${includes} -o ${outdir}/${stem}.o ${src}
      COMMAND m68k-linux-gnu-ld -Ttext=0 -e 0 -o ${outdir}/${stem}.elf ${outdir}/${stem}.o
      COMMAND m68k-linux-gnu-objcopy -O binary ${outdir}/${stem}.elf ${bin}
      DEPENDS ${src} ${includes}/vectors68k.inc VERBATIM)
    list(APPEND bins ${bin})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${bins})
endfunction()

# vld_z80_programs(TARGET OUTDIR SOURCES...): Z80 programs assembled at build time with
# z80asm into flat binaries OUTDIR/<stem>.bin; TARGET builds them all.
function(vld_z80_programs target outdir)
  set(bins)
  foreach(src ${ARGN})
    get_filename_component(stem ${src} NAME_WE)
    set(bin ${outdir}/${stem}.bin)
    get_filename_component(srcdir ${src} DIRECTORY)
    # The folder's own includes, then the sound tests' shared tone tables.
    set(shared ${CMAKE_SOURCE_DIR}/tests/sound/programs)
    file(GLOB incs ${srcdir}/*.inc ${shared}/*.inc)
    add_custom_command(OUTPUT ${bin}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND z80asm -I ${srcdir} -I ${shared} -o ${bin} ${src}
      DEPENDS ${src} ${incs} VERBATIM)
    list(APPEND bins ${bin})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${bins})
endfunction()
