# Checks that every folder of src includes only itself and the folders below it:
#   core < notation < gpread, gpif, svf < convert < shell
# (the readers gpread and gpif and the document side svf stand side by side and use
# neither each other nor convert).
# Run as: cmake -DSOURCE_DIR=<repository> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

set(allowed_core core)
set(allowed_notation core notation)
set(allowed_gpread core notation gpread)
set(allowed_gpif core notation gpif)
set(allowed_svf core notation svf)
set(allowed_convert core notation gpread gpif svf convert)
set(allowed_shell core notation gpread gpif svf convert shell)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(faults "")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder ${source})
  if(NOT DEFINED allowed_${folder})
    string(APPEND faults "  ${source}: the folder ${folder} has no place in the layers\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${source} includes REGEX "^#include \"[^\"]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^/\"]+)/.*" "\\1" used "${line}")
    if(NOT used IN_LIST allowed_${folder})
      string(APPEND faults "  ${source}: ${line}\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the layers of src:\n${faults}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of src follow the layers")
