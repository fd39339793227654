# Cross-building for 64-bit Windows with Debian's mingw-w64 (scripts/build-windows). The
# POSIX thread model: the default win32 one of GCC 12 has no std::thread. Everything is
# linked in, so that the .exe runs alone; wine runs what is built (test discovery, ctest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LORVANE_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${LORVANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LORVANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LORVANE_MINGW_TRIPLET}-windres)
# The archivers of link-time optimisation, of the same thread model.
set(CMAKE_AR ${LORVANE_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${LORVANE_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_CXX_COMPILER_AR ${LORVANE_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_CXX_COMPILER_RANLIB ${LORVANE_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# The target's own libraries (zlib from libz-mingw-w64-dev) and the prefixes the build
# script installs pugixml and GoogleTest into; never the build machine's.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${LORVANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: an import library would make the program need its DLL.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
# Plugins too (Qt's), so that no DLL needs the C++ runtime's DLLs.
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

find_program(LORVANE_WINE NAMES wine wine64)
if(LORVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LORVANE_WINE})
endif()
