# Runs a bench with --help in an empty folder: it must exit 0, print its
# usage, and leave the folder empty.
#   cmake -DRUN=<bench> -DFOLDER=<scratch folder> -P help_writes_nothing.cmake
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
execute_process(COMMAND "${RUN}" --help WORKING_DIRECTORY "${FOLDER}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB_RECURSE left LIST_DIRECTORIES true "${FOLDER}/*")
file(REMOVE_RECURSE "${FOLDER}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${RUN} --help: exit status ${status}\n${out}${err}")
endif()
if(NOT out MATCHES "usage: ")
  message(FATAL_ERROR "${RUN} --help printed no usage:\n${out}${err}")
endif()
if(left)
  message(FATAL_ERROR "${RUN} --help wrote into its folder: ${left}")
endif()
