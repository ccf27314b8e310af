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
# limit, so that a hang fails as a timeout. The limit (ZW_TEST_TIMEOUT, or
# ZW_WINDOW_TEST_TIMEOUT for XSERVER, unless TIMEOUT says otherwise) is well
# above what the slowest case takes with the sanitizers on a machine kept
# busy by a loop on every core, the start and end of its X server and the
# leak check at exit included; ZW_TIME_FACTOR (from the environment at
# configure time, as test.sh passes it on) multiplies every limit for a
# slower machine. XSERVER: the window tests, run on an X server with a
# window manager (scripts/xserver_run.sh), where focus, modality and the
# window manager behave as on a user's desktop; without Xvfb, openbox and
# xprop they run offscreen (and the configure step fails under CI).
function(zw_tests folder)
  cmake_parse_arguments(ARG "QT;XSERVER" "TIMEOUT" "" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    if(ARG_XSERVER)
      set(ARG_TIMEOUT ${ZW_WINDOW_TEST_TIMEOUT})
    else()
      set(ARG_TIMEOUT ${ZW_TEST_TIMEOUT})
    endif()
  endif()
  zw_scaled_timeout(timeout ${ARG_TIMEOUT})
  zw_scaled_timeout(discovery 120)
  set(exe test_${folder})
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${ARG_UNPARSED_ARGUMENTS} GTest::gtest GTest::gtest_main)
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${exe} PRIVATE ZW_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
                                            ZW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(ARG_QT)
    set_target_properties(${exe} PROPERTIES AUTOMOC ON)
  endif()
  set(pool_fixture "")
  if(ARG_XSERVER AND ZW_XSERVER_RUN)
    # gtest_discover_tests runs the program through its emulator, both to
    # list the tests (with no server) and to run each, on a server of the
    # build's pool that no other test is using at the time.
    set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "${ZW_XSERVER_RUN};--pool;${ZW_XSERVER_POOL}")
    set(pool_fixture FIXTURES_REQUIRED zw_xserver_pool)
  endif()
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${discovery}
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${timeout} ${pool_fixture})
endfunction()

# ZW_XSERVER_RUN: the script that runs a window test program on an X server,
# when this machine has what it needs; ZW_XSERVER_POOL: the folder of the
# build's pool of servers.
function(zw_find_xserver)
  find_program(ZW_XVFB Xvfb)
  find_program(ZW_OPENBOX openbox)
  find_program(ZW_XPROP xprop)
  find_program(ZW_FLOCK flock)
  if(ZW_XVFB AND ZW_OPENBOX AND ZW_XPROP AND ZW_FLOCK)
    set(ZW_XSERVER_RUN ${CMAKE_SOURCE_DIR}/scripts/xserver_run.sh PARENT_SCOPE)
    # The window tests' servers, kept from one test to the next while ctest
    # runs and ended after the last.
    set(pool ${CMAKE_BINARY_DIR}/xserver-pool)
    set(ZW_XSERVER_POOL ${pool} PARENT_SCOPE)
    add_test(NAME xserver_pool_end COMMAND ${CMAKE_SOURCE_DIR}/scripts/xserver_run.sh --end-pool ${pool})
    zw_scaled_timeout(timeout 300)
    set_tests_properties(xserver_pool_end PROPERTIES FIXTURES_CLEANUP zw_xserver_pool TIMEOUT ${timeout})
  elseif("$ENV{CI}" STREQUAL "true")
    # A CI run that silently ran the window tests offscreen would pass
    # without testing what only a desktop shows.
    message(FATAL_ERROR "Xvfb, openbox or xprop is missing (scripts/setup.sh installs them): "
                        "under CI the window tests run on an X server, never offscreen.")
  else()
    message(WARNING "Xvfb, openbox or xprop is missing (scripts/setup.sh installs them): "
                    "the window tests run offscreen, where focus and modality are not a desktop's.")
    set(ZW_XSERVER_RUN "" PARENT_SCOPE)
  endif()
endfunction()

# zw_scaled_timeout(var seconds): `seconds` times ZW_TIME_FACTOR, rounded up.
function(zw_scaled_timeout var seconds)
  math(EXPR scaled "(${seconds} * ${ZW_TIME_FACTOR_PERCENT} + 99) / 100")
  set(${var} ${scaled} PARENT_SCOPE)
endfunction()

# ZW_TIME_FACTOR: how much slower than the machines the limits were measured
# on this one may be (1 unless the environment says otherwise; a decimal
# such as 2.5 is taken to two places).
function(zw_time_factor)
  set(factor "$ENV{ZW_TIME_FACTOR}")
  if(factor STREQUAL "")
    set(factor 1)
  endif()
  if(NOT factor MATCHES "^([0-9]+)(\\.([0-9]*))?$")
    message(FATAL_ERROR "ZW_TIME_FACTOR must be a positive number, not '${factor}'")
  endif()
  set(whole ${CMAKE_MATCH_1})
  string(SUBSTRING "${CMAKE_MATCH_3}00" 0 2 hundredths)
  math(EXPR percent "${whole} * 100 + 1${hundredths} - 100")
  if(percent LESS 1)
    message(FATAL_ERROR "ZW_TIME_FACTOR must be a positive number, not '${factor}'")
  endif()
  set(ZW_TIME_FACTOR_PERCENT ${percent} PARENT_SCOPE)
  if(NOT percent EQUAL 100)
    message(STATUS "Test time limits multiplied by ${factor}")
  endif()
endfunction()
