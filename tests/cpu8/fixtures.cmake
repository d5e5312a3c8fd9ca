# The public CP/M test programs on the 8080 and 8085 interpreters, through i8080_cpm.
# The two exercisers run a few billion (8080) and half a billion (8085) instructions:
# labelled long.
set(cpu8_cpm ${CMAKE_SOURCE_DIR}/../shared/testdata)
set(cpu8_cpm_check ${CMAKE_CURRENT_LIST_DIR}/cpm_check.cmake)
function(cpu8_cpm_test name com success groups)
  cmake_parse_arguments(arg "LONG" "EXPECTED" "ARGS" ${ARGN})
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:i8080_cpm> "-DARGS=${arg_ARGS}"
                   -DCOM=${cpu8_cpm}/${com} -DSUCCESS=${success} -DGROUPS=${groups}
                   -DEXPECTED=${arg_EXPECTED} -P ${cpu8_cpm_check})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900 SKIP_REGULAR_EXPRESSION "SKIPPED:")
  if(arg_LONG)
    set_tests_properties(${name} PROPERTIES LABELS long)
  endif()
endfunction()

cpu8_cpm_test(i8080_cpm_tst8080 i8080-cpm/TST8080.COM "CPU IS OPERATIONAL" 0)
cpu8_cpm_test(i8080_cpm_tst8080_handler_reads i8080-cpm/TST8080.COM "CPU IS OPERATIONAL" 0
              ARGS --no-fast-read)
cpu8_cpm_test(i8080_cpm_8080pre i8080-cpm/8080PRE.COM "8080 Preliminary tests complete" 0)
cpu8_cpm_test(i8080_cpm_8080exm i8080-cpm/8080EXM.COM "Tests complete" 25 LONG
              EXPECTED ${cpu8_cpm}/i8080-cpm/8080EXM-expected-crcs.txt)
cpu8_cpm_test(i8085_cpm_tst8080 i8080-cpm/TST8080.COM "CPU IS OPERATIONAL" 0 ARGS --8085)
cpu8_cpm_test(i8085_cpm_8080pre i8080-cpm/8080PRE.COM "8080 Preliminary tests complete" 0 ARGS --8085)
cpu8_cpm_test(i8085_cpm_8085ex1 i8085-cpm/8085EX1.COM "Tests complete" 24 LONG ARGS --8085)
