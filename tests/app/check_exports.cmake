# Fails when the executable PROGRAM exports a symbol of the program's own: a
# function, variable, vtable or template instance whose name refers to a
# namespace, class or free function that the sources in SOURCES define, or a
# plain C name that is not the toolchain's (those begin with "_"). Plugins and
# tests take the program's code from the core library, never from the
# executable.
#   cmake -DNM=<nm> -DPROGRAM=<executable> -DSOURCES=<src dir> -P check_exports.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var NM PROGRAM SOURCES)
  if(NOT ${var})
    message(FATAL_ERROR "check_exports: ${var} not given")
  endif()
endforeach()

# The program's own names: namespaces, classes, structs and enums it defines
# (not those it only declares) and the free functions it declares.
set(names)
file(GLOB_RECURSE files "${SOURCES}/*.h" "${SOURCES}/*.cpp")
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*(namespace|class|struct|enum)[ \t]|^[A-Za-z_].*\\(")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*namespace[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*(class|struct|enum class|enum)[ \t]+([A-Za-z_][A-Za-z0-9_]*)([ \t]+final)?[ \t]*[:{]")
      list(APPEND names "${CMAKE_MATCH_2}")
    elseif(line MATCHES "^[A-Za-z_][A-Za-z0-9_:<>, *&]* [*&]?([A-Za-z_][A-Za-z0-9_]*)\\(")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
list(REMOVE_ITEM names main operator)
list(LENGTH names count)
if(count LESS 50)
  message(FATAL_ERROR "check_exports: only ${count} names found in ${SOURCES}")
endif()

execute_process(COMMAND "${NM}" -D -C --defined-only "${PROGRAM}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "check_exports: ${NM} failed on ${PROGRAM}: ${errors}")
endif()
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" symbols "${output}")

set(own)
foreach(line IN LISTS symbols)
  if(NOT line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.+)$")
    continue()
  endif()
  set(symbol "${CMAKE_MATCH_1}")
  if(symbol MATCHES "^[A-Za-z][A-Za-z0-9_]*$")
    list(APPEND own "${symbol}")
    continue()
  endif()
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" words "${symbol}")
  foreach(word IN LISTS words)
    if(word IN_LIST names)
      list(APPEND own "${symbol}")
      break()
    endif()
  endforeach()
endforeach()

list(LENGTH symbols total)
list(LENGTH own found)
if(found GREATER 0)
  list(JOIN own "\n  " shown)
  message(FATAL_ERROR "${PROGRAM} exports ${found} symbols of the program's own:\n  ${shown}")
endif()
message(STATUS "${PROGRAM}: no symbol of the program's own among its exports (${count} names checked)")
