cmake_minimum_required(VERSION 3.25)

# The program's layers, checked on its includes. The source tree has one
# folder per layer, each an include root of its own:
#   floor/  text, net, the settings store and paths, the widgets panels share
#   tools/  one folder per tool, on the floor
#   shell/  start-up, the main and settings windows, the command line
# A floor file includes only the floor; a tool file the floor and its own
# folder; the shell anything. Run as
#   cmake -DSOURCES=<src> -P check_layers.cmake
# and, to check the check, with -DEXTRA=<file>:<include> to add one include
# (<file> relative to <src>, <include> as written in an #include line).

get_filename_component(SOURCES "${SOURCES}" ABSOLUTE)
set(layers floor tools shell)

# The file an include line names: the first root that holds it; empty for a
# header of no layer (a library's).
function(resolve included out)
  set(${out} "" PARENT_SCOPE)
  foreach(layer IN LISTS layers)
    if(EXISTS "${SOURCES}/${layer}/${included}")
      set(${out} "${layer}/${included}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

set(edges)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files RELATIVE "${SOURCES}" "${SOURCES}/${layer}/*.h"
       "${SOURCES}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCES}/${file}" lines REGEX "^#include \"[a-z]+/[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      list(APPEND edges "${file}:${included}")
    endforeach()
  endforeach()
endforeach()
if(EXTRA)
  list(APPEND edges "${EXTRA}")
endif()

set(wrong)
set(unknown)
foreach(edge IN LISTS edges)
  string(REPLACE ":" ";" pair "${edge}")
  list(GET pair 0 file)
  list(GET pair 1 included)
  resolve("${included}" target)
  if(NOT target)
    list(APPEND unknown "  ${file} includes ${included}, which no layer holds")
    continue()
  endif()
  string(REPLACE "/" ";" from "${file}")
  string(REPLACE "/" ";" to "${target}")
  list(GET from 0 from_layer)
  list(GET to 0 to_layer)
  list(GET from 1 from_folder)
  list(GET to 1 to_folder)
  set(bad "")
  if(from_layer STREQUAL "floor" AND NOT to_layer STREQUAL "floor")
    set(bad "up")
  elseif(from_layer STREQUAL "tools" AND to_layer STREQUAL "shell")
    set(bad "up")
  elseif(from_layer STREQUAL "tools" AND to_layer STREQUAL "tools"
         AND NOT from_folder STREQUAL to_folder)
    set(bad "sideways")
  endif()
  if(bad)
    list(APPEND wrong "  ${file} includes ${included} (${bad})")
  endif()
endforeach()

if(wrong OR unknown)
  list(APPEND wrong ${unknown})
  list(JOIN wrong "\n" report)
  message(FATAL_ERROR "includes across the layers:\n${report}")
endif()
list(LENGTH edges count)
message(STATUS "${count} includes keep to the layers")
