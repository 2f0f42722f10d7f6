# The game's layers, described once for every build (the native project at the root and the
# browser's in backends/web), from the bottom up:
#   wv_platform  the portable core (platform/): canvas, images, audio mixer, host loop
#   wv_engine    the sprite engine and its reusable sprite kinds (engine/, sprites/)
#   wv_game      the actors and the game flow (actors/, game/ but the program's start)
# The core declares seams that a backend defines (backends/README.md); an executable links
# the layers it uses and exactly one backend with wv_link_backend.
#   include(<root>/cmake/Layers.cmake)   then   wv_add_layers()
# with WV_FONT_GLYPHS naming the glyph set tools/fontatlas generated.
get_filename_component(WV_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
include(${CMAKE_CURRENT_LIST_DIR}/Version.cmake)

# The same source gives the same bytes wherever it is unpacked and built: paths in the
# objects (debug information, __FILE__) are written relative to the source tree, whose
# build folders lie inside it.
add_compile_options(-ffile-prefix-map=${WV_ROOT}/=)

function(wv_add_layers)
  find_package(Threads REQUIRED)
  file(GLOB_RECURSE Core CONFIGURE_DEPENDS ${WV_ROOT}/platform/*.cpp)
  set(Version ${CMAKE_BINARY_DIR}/generated/Version.cpp)
  configure_file(${WV_ROOT}/platform/host/Version.cpp.in ${Version} @ONLY)
  add_library(wv_platform STATIC ${Core} ${WV_FONT_GLYPHS} ${Version})
  target_include_directories(wv_platform PUBLIC ${WV_ROOT})
  target_link_libraries(wv_platform PUBLIC Threads::Threads)

  file(GLOB Engine CONFIGURE_DEPENDS ${WV_ROOT}/engine/*.cpp ${WV_ROOT}/sprites/*.cpp)
  add_library(wv_engine STATIC ${Engine})
  target_link_libraries(wv_engine PUBLIC wv_platform)

  file(GLOB Game CONFIGURE_DEPENDS ${WV_ROOT}/actors/*.cpp ${WV_ROOT}/game/*.cpp)
  list(REMOVE_ITEM Game ${WV_ROOT}/game/Wispvire.cpp)  # the program's start: wv_add_game
  add_library(wv_game STATIC ${Game})
  target_link_libraries(wv_game PUBLIC wv_engine)
endfunction()

# Links Target against Backend, a static library that defines the core's seams. The core
# calls the backend and the backend the core, so the two are searched as one group where
# the linker reads archives in order (GNU ld); lld's wasm-ld resolves in any order.
function(wv_link_backend Target Backend)
  if(EMSCRIPTEN)
    target_link_libraries(${Target} PRIVATE ${Backend} wv_platform)
  else()
    target_link_libraries(${Target} PRIVATE "$<LINK_GROUP:RESCAN,wv_platform,${Backend}>")
  endif()
endfunction()

# The program itself: the game's start over the given backend.
function(wv_add_game Target Backend)
  add_executable(${Target} ${WV_ROOT}/game/Wispvire.cpp)
  target_link_libraries(${Target} PRIVATE wv_game)
  wv_link_backend(${Target} ${Backend})
endfunction()
