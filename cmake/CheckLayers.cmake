# Fails when a file includes a header of a layer above its own. The layers, bottom up: the
# portable core (platform/, in module folders); the engine (engine/ and sprites/); the game
# (actors/ and game/). Backends (backends/) sit beside the core: they include the core and
# their own folder or the pieces backends share, and nothing but a backend includes one. The
# engine may include two header-only units of the game: the shared definitions and the
# aiming cursor, whose shot the explosion marks live. The link check (wv_engine_alone) holds
# the other half: nothing of the engine needs a symbol that only the game defines.
#   cmake -DROOT=<source tree> -P CheckLayers.cmake
cmake_policy(SET CMP0057 NEW)
if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers.cmake needs -DROOT=<source tree>")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(HeaderOnlyGame "game/uGameDEF.h" "game/uCursor.h")
set(Allowed_platform "platform/")
set(Allowed_engine "platform/" "engine/")
set(Allowed_sprites "platform/" "engine/" "sprites/" ${HeaderOnlyGame})
set(Allowed_actors "platform/" "engine/" "sprites/" "actors/" "game/")
set(Allowed_game ${Allowed_actors})
set(Allowed_headeronly "platform/" "engine/" "game/uGameDEF.h")

# The system libraries only backends may use: the core is portable C++. Compared in lower
# case, as Windows' file names are.
set(BackendLibraryHeaders "sdl" "x11/" "jpeglib" "jerror" "mpg123" "emscripten" "windows.h"
  "mmsystem.h")

function(check_system_includes File)
  file(STRINGS ${ROOT}/${File} Lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(Line IN LISTS Lines)
    string(REGEX REPLACE "^[^<]*<([^>]+)>.*$" "\\1" Header "${Line}")
    string(TOLOWER "${Header}" Lower)
    foreach(Library IN LISTS BackendLibraryHeaders)
      string(FIND "${Lower}" "${Library}" At)
      if(At GREATER_EQUAL 0)
        message(SEND_ERROR "${File} includes <${Header}>, a backend's library")
      endif()
    endforeach()
  endforeach()
endfunction()

function(check_file File Layer)
  set(Allowed ${Allowed_${Layer}})
  if(Layer STREQUAL "backends")  # a backend: the core, itself and the shared pieces
    string(REGEX REPLACE "^(backends/[^/]+/).*$" "\\1" Own "${File}")
    set(Allowed "platform/" "${Own}" "backends/shared/")
  endif()
  file(STRINGS ${ROOT}/${File} Lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
  foreach(Line IN LISTS Lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" Header "${Line}")
    set(Ok FALSE)
    foreach(Prefix IN LISTS Allowed)
      string(FIND "${Header}" "${Prefix}" At)
      if(At EQUAL 0)
        set(Ok TRUE)
      endif()
    endforeach()
    if(NOT Ok)
      message(SEND_ERROR "${File} includes ${Header}, above its layer")
    endif()
  endforeach()
endfunction()

set(Checked 0)
foreach(Layer platform engine sprites actors game backends)
  file(GLOB_RECURSE Files RELATIVE ${ROOT} ${ROOT}/${Layer}/*.h ${ROOT}/${Layer}/*.cpp)
  foreach(File IN LISTS Files)
    if(File IN_LIST HeaderOnlyGame)
      check_file(${File} headeronly)
    else()
      check_file(${File} ${Layer})
    endif()
    if(NOT Layer STREQUAL "backends")
      check_system_includes(${File})
    endif()
    math(EXPR Checked "${Checked} + 1")
  endforeach()
endforeach()
if(Checked EQUAL 0)
  message(FATAL_ERROR "no sources of platform/, engine/ or sprites/ below ${ROOT}")
endif()
