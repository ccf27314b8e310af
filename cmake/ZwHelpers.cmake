# zw_library(target folder [QT] [EXCLUDE subfolder...] [DEPS libs...])
# One static library per source folder, from every .cpp below it (subfolders
# included, except those that are libraries of their own). A folder without
# sources yet gives an interface library, so dependants link already.
function(zw_library target folder)
  cmake_parse_arguments(ARG "QT" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${folder}/${ex}/")
  endforeach()
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(ARG_QT)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zw_tests(folder libs... [QT] [XSERVER] [TIMEOUT seconds]): one GoogleTest
# executable for tests/<folder>, each of its tests a ctest test with a time
# limit (120 s unless TIMEOUT says otherwise, well above what any takes on a
# loaded machine), so that a hang fails fast. XSERVER: the window tests, run
# on an X server of their own with a window manager (scripts/xserver_run.sh),
# where focus, modality and the window manager behave as on a user's desktop;
# without Xvfb, openbox and xprop they run offscreen.
function(zw_tests folder)
  cmake_parse_arguments(ARG "QT;XSERVER" "TIMEOUT" "" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(exe test_${folder})
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${ARG_UNPARSED_ARGUMENTS} GTest::gtest GTest::gtest_main)
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${exe} PRIVATE ZW_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
                                            ZW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(ARG_QT)
    set_target_properties(${exe} PROPERTIES AUTOMOC ON)
  endif()
  if(ARG_XSERVER AND ZW_XSERVER_RUN)
    # gtest_discover_tests runs the program through its emulator, both to
    # list the tests and to run each.
    set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR ${ZW_XSERVER_RUN})
  endif()
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT})
endfunction()

# ZW_XSERVER_RUN: the script that runs a window test program on an X server
# of its own, when this machine has what it needs.
function(zw_find_xserver)
  find_program(ZW_XVFB Xvfb)
  find_program(ZW_OPENBOX openbox)
  find_program(ZW_XPROP xprop)
  if(ZW_XVFB AND ZW_OPENBOX AND ZW_XPROP)
    set(ZW_XSERVER_RUN ${CMAKE_SOURCE_DIR}/scripts/xserver_run.sh PARENT_SCOPE)
  else()
    message(WARNING "Xvfb, openbox or xprop is missing (scripts/setup.sh installs them): "
                    "the window tests run offscreen, where focus and modality are not a desktop's.")
    set(ZW_XSERVER_RUN "" PARENT_SCOPE)
  endif()
endfunction()
