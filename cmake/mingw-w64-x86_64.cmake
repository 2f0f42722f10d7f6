# Cross-builds for 64-bit Windows with Debian's MinGW-w64, posix thread model (std::thread
# and std::mutex need it). Programs link the C, C++ and winpthread runtimes statically, so
# an .exe needs no MinGW DLL beside it.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake [-DWV_DEPS_PREFIX=<dir>] ...
# WV_DEPS_PREFIX is where scripts/windows-deps.sh put the static mpg123 and libjpeg;
# it defaults to build-win/deps in the source tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${WV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${WV_MINGW_TRIPLE}-windres)
# The -posix ar/ranlib wrappers carry the LTO plugin of the same compiler.
set(CMAKE_AR ${WV_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${WV_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# try_compile() projects read this file again without the cache: the prefix reaches them
# through the list below or, failing that, the environment.
if(NOT WV_DEPS_PREFIX AND DEFINED ENV{WV_DEPS_PREFIX})
  set(WV_DEPS_PREFIX "$ENV{WV_DEPS_PREFIX}")
endif()
if(NOT WV_DEPS_PREFIX)
  get_filename_component(WV_DEPS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build-win/deps" ABSOLUTE)
endif()
set(ENV{WV_DEPS_PREFIX} "${WV_DEPS_PREFIX}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WV_DEPS_PREFIX)

# Look for headers, libraries and CMake packages only in MinGW's own tree and the deps
# prefix, never in the build machine's /usr; programs (nasm, pkg-config) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${WV_MINGW_TRIPLE} "${WV_DEPS_PREFIX}")
set(CMAKE_PREFIX_PATH "${WV_DEPS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees the deps prefix alone, and --static adds each library's private
# dependencies (libmpg123's shlwapi), which a static link needs.
set(ENV{PKG_CONFIG_LIBDIR} "${WV_DEPS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static CACHE STRING "Arguments for every pkg-config call")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

