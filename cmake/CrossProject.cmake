# What the projects that cross-build the game (backends/web, backends/windows) share: the
# language, the default build type, the layers, and the parts of a native build they take
# (its MEDIA tree, icons and glyph set, which its generators made on the build machine).
#   include(<root>/cmake/CrossProject.cmake)   after project()
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
set(WV_NATIVE_DIST ${WV_ROOT}/build/dist CACHE PATH "A native build's dist folder, for its MEDIA tree")
set(WV_NATIVE_ICONS ${WV_NATIVE_DIST}/../icons/hicolor CACHE PATH "The icons the native build's media generator drew")
set(WV_FONT_GLYPHS ${WV_NATIVE_DIST}/../generated/FontGlyphs.cpp CACHE FILEPATH "The glyph set the native build rendered")
set(WV_FONT_LICENSE ${WV_NATIVE_DIST}/../generated/FontLicense.txt CACHE FILEPATH "The licence of the glyph set's font")
