# Runs a command and fails unless it exits with the status expected and its
# standard output matches the pattern given.
#   cmake -DEXPECT=N [-DMATCH=regex] "-DRUN=program|arg|arg" -P expect_exit.cmake
# The arguments of RUN are separated by "|".
string(REPLACE "|" ";" command "${RUN}")
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT "${status}" STREQUAL "${EXPECT}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT}\n${out}\n${err}")
endif()
if(NOT "${MATCH}" STREQUAL "" AND NOT out MATCHES "${MATCH}")
  message(FATAL_ERROR "the output does not match \"${MATCH}\"\n${out}")
endif()
