# Runs a bench in an empty folder with "-o" naming a folder two levels below
# it that is not there yet: it must exit 0, make that folder, write the
# files EXPECT names into it, and write nothing outside it (no backup copy
# in the current folder).
#   cmake -DRUN=<bench> -DFOLDER=<scratch folder> -DEXPECT="a.pdf;b.pdf" -P writes_only_its_output.cmake
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
set(output "nueva/salida")
execute_process(COMMAND "${RUN}" -o "${FOLDER}/${output}" WORKING_DIRECTORY "${FOLDER}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB_RECURSE written RELATIVE "${FOLDER}" "${FOLDER}/*")
file(REMOVE_RECURSE "${FOLDER}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${RUN} -o ${output}: exit status ${status}\n${out}${err}")
endif()
foreach(name IN LISTS EXPECT)
  if(NOT "${output}/${name}" IN_LIST written)
    message(FATAL_ERROR "${RUN} did not write ${output}/${name}; it wrote: ${written}\n${out}${err}")
  endif()
endforeach()
foreach(path IN LISTS written)
  if(NOT path MATCHES "^${output}/")
    message(FATAL_ERROR "${RUN} wrote ${path} outside its output folder ${output}")
  endif()
endforeach()
