# Runs the screens program offscreen on one screen of WIDTH x HEIGHT pixels
# (a small laptop's, a projector's) and checks that every picture it writes
# (the main window, its menus, every window and dialog) fits that screen.
#   cmake -DRUN=<bench_screens> -DFOLDER=<scratch folder> -DWIDTH=1024 -DHEIGHT=768 -P screens_fit_the_screen.cmake
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}/out")
file(WRITE "${FOLDER}/screen.json"
     "{\"screens\": [{\"name\": \"small\", \"x\": 0, \"y\": 0, \"width\": ${WIDTH}, \"height\": ${HEIGHT}, \"logicalDpi\": 96}]}")
set(ENV{QT_QPA_PLATFORM} "offscreen:configfile=${FOLDER}/screen.json")
execute_process(COMMAND "${RUN}" "${FOLDER}/out" WORKING_DIRECTORY "${FOLDER}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB pictures "${FOLDER}/out/*.png")
set(larger "")
foreach(picture IN LISTS pictures)
  # The data-entry frame's pages are pictured whole, as the frame they are:
  # no window of their own, they scroll within the main window.
  get_filename_component(name "${picture}" NAME)
  if(name MATCHES "^MarcoDatos-")
    continue()
  endif()
  # The width and height in the PNG header (IHDR), big-endian.
  file(READ "${picture}" header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${header}" 0 8 w)
  string(SUBSTRING "${header}" 8 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(w GREATER WIDTH OR h GREATER HEIGHT)
    string(APPEND larger "  ${name}: ${w} x ${h}\n")
  endif()
endforeach()
list(LENGTH pictures count)
file(REMOVE_RECURSE "${FOLDER}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${RUN}: exit status ${status}\n${out}${err}")
endif()
if(count LESS 50)
  message(FATAL_ERROR "${RUN} wrote ${count} pictures only\n${out}${err}")
endif()
if(larger)
  message(FATAL_ERROR "larger than the ${WIDTH} x ${HEIGHT} screen:\n${larger}")
endif()
message(STATUS "${count} pictures within ${WIDTH} x ${HEIGHT}")
