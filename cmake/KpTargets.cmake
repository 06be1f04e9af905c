# Helpers shared by every folder of the tree.

# Warnings that fail the build, for our own code only.
function(kp_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# kp_sources(OUT DIR): the non-test sources of a folder.
function(kp_sources out dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# kp_tests(NAME DIR LIBS...): one test program from the *_test.cpp files of a
# folder, each test registered with CTest on its own so ctest -j spreads them.
function(kp_tests name dir)
  if(NOT KP_TESTS)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests})
  kp_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARGN} kp_testing GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES KP_TEST_PROGRAM ON)
  if(KP_TESTS_O0)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  if(KP_FUZZ)
    target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  # Each test carries its program's name as a label: `ctest -L` selects
  # whole programs (ctest -L '^jobmon_port_tests$').
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "KP_SOURCE_DIR=${PROJECT_SOURCE_DIR}" LABELS ${name})
endfunction()

# kp_deliverable(NAME DIRS dir... [LINK libs...] [TEST_LINK libs...]): one
# shared deliverable from the sources of its folders. The code is compiled
# once into an object library; NAME_core (static) is what tests link, NAME
# (shared) exports only what NAME.map lists. Both keep every name hidden.
# Tests: NAME_tests for the folder itself, NAME_<dir>_tests for each other.
function(kp_deliverable name)
  cmake_parse_arguments(KD "" "" "DIRS;LINK;TEST_LINK" ${ARGN})
  set(sources)
  foreach(d ${KD_DIRS})
    kp_sources(s ${CMAKE_CURRENT_SOURCE_DIR}/${d})
    list(APPEND sources ${s})
  endforeach()

  add_library(${name}_objects OBJECT ${sources})
  kp_warnings(${name}_objects)
  target_include_directories(${name}_objects PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_objects PUBLIC kp_compat ${KD_LINK})
  set_target_properties(${name}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  add_library(${name}_core STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name}_core PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_core PUBLIC kp_compat ${KD_LINK})

  set(map ${CMAKE_CURRENT_SOURCE_DIR}/${name}.map)
  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name} PRIVATE kp_compat ${KD_LINK})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--version-script=${map})
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${map})

  foreach(d ${KD_DIRS})
    if(d STREQUAL ".")
      kp_tests(${name}_tests ${CMAKE_CURRENT_SOURCE_DIR} ${name}_core ${KD_TEST_LINK})
    else()
      kp_tests(${name}_${d}_tests ${CMAKE_CURRENT_SOURCE_DIR}/${d} ${name}_core ${KD_TEST_LINK})
    endif()
  endforeach()
endfunction()

# kp_precompile_headers(): every target of the tree with a few sources of its
# own precompiles the standard headers that most files include, and the test
# programs GoogleTest's too. Each target builds its own (a precompiled header
# must be made with the flags of the files that use it). Called once, at the
# end of the top-level CMakeLists.txt, so that it sees every folder's targets.
set(KP_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <list> <map> <memory> <mutex> <new> <optional> <set>
  <sstream> <string> <string_view> <thread> <utility> <vector>)
set(KP_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>)

function(kp_all_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    kp_all_targets(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(kp_precompile_headers)
  kp_all_targets(targets ${PROJECT_SOURCE_DIR})
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 4)
      continue()
    endif()
    get_target_property(test ${t} KP_TEST_PROGRAM)
    if(test)
      target_precompile_headers(${t} PRIVATE ${KP_PCH_HEADERS} ${KP_PCH_TEST_HEADERS})
    else()
      target_precompile_headers(${t} PRIVATE ${KP_PCH_HEADERS})
    endif()
  endforeach()
endfunction()

# kp_framework_without_tsan(): in a ThreadSanitizer tree, the framework's
# targets are compiled without it and unoptimised. The framework runs on its
# caller's thread; the threaded code (compat, devquery, jobmon, the host's
# stand-in spooler and port monitor) keeps the instrumentation. The
# monitor's tests do not link the framework (only the host's stand-ins), so
# a tree that builds just their programs builds no framework code; what else
# in that tree links the framework (the host program, the framework's own
# tests) need not be checked for races.
function(kp_framework_without_tsan)
  kp_all_targets(targets ${PROJECT_SOURCE_DIR}/framework)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_compile_options(${t} PRIVATE -fno-sanitize=thread -O0)
    endif()
  endforeach()
endfunction()

# kp_entries_without_function_check(): clang's -fsanitize=function (GCC has
# none) checks a call through a pointer against the C++ type of the function
# it reaches. Callers reach the stand-in platform's entries and the outside
# libraries' stand-ins through GetProcAddress, with pointer types of their
# own, as on the platform (where those libraries are C, with no C++ type to
# check). Those callees are compiled without the check: kp_compat and the
# *_fake modules.
function(kp_entries_without_function_check)
  kp_all_targets(targets ${PROJECT_SOURCE_DIR})
  foreach(t ${targets})
    if(t STREQUAL "kp_compat" OR t MATCHES "_fake$")
      target_compile_options(${t} PRIVATE -fno-sanitize=function)
    endif()
  endforeach()
endfunction()
