# Fails when a framework folder includes a header of a folder above it, or
# of a project folder other than compat/.
#
#   cmake -DFRAMEWORK_DIR=<framework> -DLAYERS=platform,model,... [-DSTAMP=<file>] -P check_layers.cmake
#
# LAYERS is the order, lowest first, separated by commas. Every source and
# header of a folder is read except its tests (*_test.cpp); the test support
# lives apart in framework/testing/, which is no layer and is not read. Each
# include of "framework/<folder>/..." whose folder comes later in LAYERS, and
# each include of a path outside framework/ and compat/ (another project
# folder, or a path through ".."), is reported as "<file>:<line>: ..." and
# the check fails. On success STAMP is touched.
cmake_minimum_required(VERSION 3.25)

if(NOT FRAMEWORK_DIR OR NOT LAYERS)
  message(FATAL_ERROR "check_layers.cmake needs FRAMEWORK_DIR and LAYERS")
endif()
string(REPLACE "," ";" layers "${LAYERS}")

# Every folder of the framework but the test support has its place in the
# order.
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${FRAMEWORK_DIR} ${FRAMEWORK_DIR}/*)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${FRAMEWORK_DIR}/${entry} AND NOT entry IN_LIST layers AND NOT entry STREQUAL "testing")
    message(FATAL_ERROR "framework/${entry} has no place in the layer order (${LAYERS})")
  endif()
endforeach()

set(offences "")
set(rank 0)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files RELATIVE ${FRAMEWORK_DIR} ${FRAMEWORK_DIR}/${layer}/*.h ${FRAMEWORK_DIR}/${layer}/*.cpp)
  list(FILTER files EXCLUDE REGEX "_test\\.cpp$")
  list(SORT files)
  foreach(file IN LISTS files)
    set(path ${FRAMEWORK_DIR}/${file})
    file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/")
    foreach(include IN LISTS includes)
      string(REGEX MATCH "\"([^\"]*)\"" unused "${include}")
      set(header ${CMAKE_MATCH_1})
      set(offence "")
      if(header MATCHES "\\.\\.")
        set(offence "${layer} includes a header by a path through \"..\"")
      elseif(header MATCHES "^framework/testing/")
        set(offence "${layer} includes the framework's test support")
      elseif(header MATCHES "^framework/([a-z_]+)/")
        set(target ${CMAKE_MATCH_1})
        list(FIND layers ${target} target_rank)
        if(target_rank GREATER rank)
          set(offence "${layer} includes ${target}, a layer above it")
        endif()
      elseif(NOT header MATCHES "^compat/")
        set(offence "${layer} includes a header outside the framework and compat")
      endif()
      if(offence)
        # The line number, counted only for the lines reported.
        file(READ ${path} text)
        string(FIND "${text}" "${include}" offset)
        string(SUBSTRING "${text}" 0 ${offset} before)
        string(REGEX MATCHALL "\n" breaks "${before}")
        list(LENGTH breaks line)
        math(EXPR line "${line} + 1")
        string(STRIP "${include}" shown)
        list(APPEND offences "framework/${file}:${line}: ${offence}: ${shown}")
      endif()
    endforeach()
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

if(offences)
  foreach(offence IN LISTS offences)
    message("${offence}")
  endforeach()
  list(LENGTH offences count)
  message(FATAL_ERROR "${count} include(s) break the framework's layers (lowest first: ${LAYERS}; below them only compat)")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
