#include "backends/desktop/SdlDisplay.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/canvas/Scale.h"

namespace platform::desktop {
namespace {

// The pixels the game composes are 32-bit colour; fewer than 15 bits a pixel (a palette)
// cannot show them, and SDL fails to draw there frame after frame.
constexpr int kMinBitsPerPixel = 15;

// SDL falls back to drivers that show nothing when no real display answers; a player
// would get an invisible game that never ends. They are used only when asked for.
bool ShowsNothing(const char* Driver) {
  return std::strcmp(Driver, "offscreen") == 0 || std::strcmp(Driver, "dummy") == 0;
}

bool Requested(const char* Driver) {
  const char* Wanted = std::getenv("SDL_VIDEODRIVER");
  return Wanted != nullptr && std::strstr(Wanted, Driver) != nullptr;
}

std::string Refuse(std::string Why) {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return Why;
}

}  // namespace

std::string OpenDisplay(TScreenSize& Physical) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return "";
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return std::string("no display: ") + SDL_GetError();
  }
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (Driver == nullptr || (ShowsNothing(Driver) && !Requested(Driver))) {
    const char* Name = std::getenv("DISPLAY");
    return Refuse(Name == nullptr || *Name == '\0'
                      ? "no display: DISPLAY is not set"
                      : std::string("no display: cannot open the display \"") + Name + "\"");
  }
  SDL_DisplayMode Mode;
  if (SDL_GetDesktopDisplayMode(0, &Mode) != 0) {
    return Refuse(std::string("no display: ") + SDL_GetError());
  }
  const int Bits = int(SDL_BITSPERPIXEL(Mode.format));
  if (Bits < kMinBitsPerPixel && !ShowsNothing(Driver)) {
    return Refuse("cannot draw on this screen: it has " + std::to_string(Bits) +
                  " bits per pixel, the game needs 15 or more");
  }
  Physical = TScreenSize{Mode.w, Mode.h};
  return "";
}

}  // namespace platform::desktop
