# The bundled demo game: tools/demo_gen.py turns the graphics and tune tables into
# assembly, z80asm assembles demo.asm, and the generator packs the program into a
# System E packet with its game script: ${VLD_DEMO_DIR}/GCS and ${VLD_DEMO_DIR}/ROMS,
# the folders `make demo` (tools/demo.sh) puts beside the program.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(VLD_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
set(demo_src ${CMAKE_SOURCE_DIR}/demo)
set(demo_gen ${CMAKE_SOURCE_DIR}/tools/demo_gen.py)
set(demo_work ${VLD_DEMO_DIR}/build)
set(demo_outputs ${VLD_DEMO_DIR}/ROMS/DEMO.BIN ${VLD_DEMO_DIR}/ROMS/DEMOE.BIN ${VLD_DEMO_DIR}/ROMS/DEMOO.BIN
                 ${VLD_DEMO_DIR}/GCS/demo.gcs)
add_custom_command(OUTPUT ${demo_work}/demo_data.asm
  COMMAND ${CMAKE_COMMAND} -E make_directory ${demo_work}
  COMMAND ${Python3_EXECUTABLE} ${demo_gen} data ${demo_src} ${demo_work}/demo_data.asm
  DEPENDS ${demo_gen} ${demo_src}/graphics.txt ${demo_src}/tune.txt VERBATIM)
add_custom_command(OUTPUT ${demo_work}/demo.bin
  COMMAND z80asm -I ${demo_work} -o ${demo_work}/demo.bin ${demo_src}/demo.asm
  DEPENDS ${demo_src}/demo.asm ${demo_work}/demo_data.asm WORKING_DIRECTORY ${demo_work} VERBATIM)
add_custom_command(OUTPUT ${demo_outputs}
  COMMAND ${Python3_EXECUTABLE} ${demo_gen} pack ${demo_work}/demo.bin ${VLD_DEMO_DIR}
  DEPENDS ${demo_gen} ${demo_work}/demo.bin VERBATIM)
add_custom_target(demo_game ALL DEPENDS ${demo_outputs})
