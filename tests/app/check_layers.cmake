cmake_minimum_required(VERSION 3.25)

# The program's layers, checked on its includes: a floor (text, net, the
# settings store and paths, the widgets panels share), the tools on it (one
# folder each), and a shell on top (start-up, the main and settings windows,
# the command line). A floor file includes only the floor; a tool file the
# floor and its own folder; the shell anything. Run as
#   cmake -DSOURCES=<src> -P check_layers.cmake
# and, to check the check, with -DEXTRA=<file>:<include> to add one include.

# Files of the floor folders that belong to the shell.
set(shell_files app/main.cpp app/startup.h app/startup.cpp
    ui/mainwindow.h ui/mainwindow.cpp ui/settingswindow.h ui/settingswindow.cpp)
set(floor_dirs text net app ui)
set(shell_dirs cli)

# Includes between tools that still wait to move to the floor: the friend
# links read PageRank, Baidu's count and the address rules of the site
# overview. Each goes when what it names moves down; nothing may join them.
set(allowed
    friendlinks/friendlinkspanel.cpp:site/pagerank.h
    friendlinks/friendlinkspanel.cpp:site/requests.h
    friendlinks/linkchecker.cpp:site/pagerank.h
    friendlinks/linkchecker.cpp:site/parsers.h
    friendlinks/links.cpp:site/parsers.h
    friendlinks/links.cpp:site/requests.h)

function(layer_of path out)
  string(REGEX MATCH "^[a-z]+" dir "${path}")
  if(path IN_LIST shell_files OR dir IN_LIST shell_dirs)
    set(${out} shell PARENT_SCOPE)
  elseif(dir IN_LIST floor_dirs)
    set(${out} floor PARENT_SCOPE)
  else()
    set(${out} tool PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCES}" "${SOURCES}/*.h" "${SOURCES}/*.cpp")
set(edges)
foreach(file IN LISTS files)
  file(STRINGS "${SOURCES}/${file}" lines REGEX "^#include \"[a-z]+/[^\"]+\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    list(APPEND edges "${file}:${included}")
  endforeach()
endforeach()
if(EXTRA)
  list(APPEND edges "${EXTRA}")
endif()

set(wrong)
foreach(edge IN LISTS edges)
  string(REPLACE ":" ";" pair "${edge}")
  list(GET pair 0 file)
  list(GET pair 1 included)
  layer_of("${file}" from)
  layer_of("${included}" to)
  string(REGEX MATCH "^[a-z]+" from_dir "${file}")
  string(REGEX MATCH "^[a-z]+" to_dir "${included}")
  set(bad "")
  if(from STREQUAL "floor" AND NOT to STREQUAL "floor")
    set(bad "up")
  elseif(from STREQUAL "tool" AND to STREQUAL "shell")
    set(bad "up")
  elseif(from STREQUAL "tool" AND to STREQUAL "tool" AND NOT from_dir STREQUAL to_dir
         AND NOT edge IN_LIST allowed)
    set(bad "sideways")
  endif()
  if(bad)
    list(APPEND wrong "  ${file} includes ${included} (${bad})")
  endif()
endforeach()

if(wrong)
  list(JOIN wrong "\n" report)
  message(FATAL_ERROR "includes across the layers:\n${report}")
endif()
list(LENGTH edges count)
message(STATUS "${count} includes keep to the layers")
