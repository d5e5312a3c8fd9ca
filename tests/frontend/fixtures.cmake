# The front-end tests read the logo picture the build draws beside the program.
add_dependencies(test_frontend vdlogo)
target_compile_definitions(test_frontend PRIVATE VLD_LOGO_PCX="${VLD_LOGO_PCX}")
