#include "backends/desktop/SdlDisplay.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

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

std::optional<double> Positive(const char* Text) {
  if (Text == nullptr) return std::nullopt;
  double Value = 0;
  const char* End = Text + std::strlen(Text);
  const auto [Stop, Error] = std::from_chars(Text, End, Value);
  if (Error != std::errc() || Stop != End || !(Value > 0)) return std::nullopt;
  return Value;
}

// Xft.dpi from the X resources, which GNOME, KDE and Xfce set to 96 times their scale.
std::optional<double> XftDpi() {
  const std::unique_ptr<Display, int (*)(Display*)> Connection(XOpenDisplay(nullptr),
                                                               XCloseDisplay);
  if (!Connection) return std::nullopt;
  const char* Resources = XResourceManagerString(Connection.get());
  if (Resources == nullptr) return std::nullopt;
  XrmInitialize();
  const XrmDatabase Database = XrmGetStringDatabase(Resources);
  std::optional<double> Dpi;
  char* Type = nullptr;
  XrmValue Value{};
  if (XrmGetResource(Database, "Xft.dpi", "Xft.Dpi", &Type, &Value) == True &&
      Value.addr != nullptr)
    Dpi = Positive(std::string(Value.addr, Value.size).c_str());
  XrmDestroyDatabase(Database);
  return Dpi;
}

// The desktop's scale as the desktop states it: the toolkits' own variables where the
// player set them, else the X resources' Xft.dpi; 1 where nothing says.
double DesktopScale(const char* Driver) {
  if (const auto Gdk = Positive(std::getenv("GDK_SCALE"))) return *Gdk;
  if (const auto Qt = Positive(std::getenv("QT_SCALE_FACTOR"))) return *Qt;
  if (std::strcmp(Driver, "x11") == 0) {
    if (const auto Dpi = XftDpi()) return *Dpi / 96;
  }
  return 1;
}

XErrorHandler LaterHandler = nullptr;

// SDL wakes its waiting loop by an event sent to a window on a second connection: sent to
// a message box's window as the box closes, it can reach the server after the window is
// gone. Xlib's default would end the game for it; a window that is gone needs nothing
// more. Every other error goes on to the handler before this one (SDL's, then Xlib's).
int IgnoreGoneWindows(Display* Connection, XErrorEvent* Error) {
  if (Error->error_code == BadWindow) {
    std::fprintf(stderr, "Wispvire: X request %d for the window 0x%lx, gone: ignored\n",
                 int(Error->request_code), Error->resourceid);
    return 0;
  }
  return LaterHandler != nullptr ? LaterHandler(Connection, Error) : 0;
}

std::string Refuse(std::string Why) {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return Why;
}

}  // namespace

std::string OpenDisplay(TPhysicalScreen& Physical) {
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
  if (std::strcmp(Driver, "x11") == 0) LaterHandler = XSetErrorHandler(IgnoreGoneWindows);
  SDL_DisplayMode Mode;
  if (SDL_GetDesktopDisplayMode(0, &Mode) != 0) {
    return Refuse(std::string("no display: ") + SDL_GetError());
  }
  const int Bits = int(SDL_BITSPERPIXEL(Mode.format));
  if (Bits < kMinBitsPerPixel && !ShowsNothing(Driver)) {
    return Refuse("cannot draw on this screen: it has " + std::to_string(Bits) +
                  " bits per pixel, the game needs 15 or more");
  }
  Physical = TPhysicalScreen{Mode.w, Mode.h, DesktopScale(Driver)};
  return "";
}

TPhysicalScreen DisplayScreen(int Index) {
  SDL_DisplayMode Mode;
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (Driver == nullptr || SDL_GetDesktopDisplayMode(Index, &Mode) != 0) return {};
  return TPhysicalScreen{Mode.w, Mode.h, DesktopScale(Driver)};
}

}  // namespace platform::desktop
