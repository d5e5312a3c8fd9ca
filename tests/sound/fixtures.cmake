# Sound-chip tests compare against ngspice transients when it is installed.
find_program(VLD_NGSPICE ngspice)
if(VLD_NGSPICE)
  target_compile_definitions(test_sound PRIVATE VLD_NGSPICE="${VLD_NGSPICE}")
endif()
