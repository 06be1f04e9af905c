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
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "KP_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
