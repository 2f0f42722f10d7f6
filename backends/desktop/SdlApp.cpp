// The application over SDL: one borderless window on the whole primary display, or a window
// the player asked for, the 15 ms timer, and the events of the main form.
#include <SDL.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "backends/desktop/SdlDisplay.h"
#include "backends/desktop/SdlScreen.h"
#include "platform/audio/AudioOutput.h"
#include "platform/host/App.h"
#include "platform/host/Form.h"
#include "platform/host/Host.h"
#include "platform/host/Loop.h"
#include "platform/host/Preferences.h"
#include "platform/host/StartOptions.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Files.h"
#include "platform/system/Settings.h"

namespace platform {
namespace desktop {
namespace {

// Maps the keys the game and a player may use to virtual-key codes; 0 for others.
uint16_t VirtualKey(SDL_Keycode Key) {
  if (Key == SDLK_ESCAPE) return VK_ESCAPE;
  if (Key >= SDLK_F1 && Key <= SDLK_F12) return uint16_t(VK_F1 + (Key - SDLK_F1));
  if (Key >= SDLK_a && Key <= SDLK_z) return uint16_t('A' + (Key - SDLK_a));
  if (Key >= SDLK_0 && Key <= SDLK_9) return uint16_t('0' + (Key - SDLK_0));
  if (Key == SDLK_SPACE) return 32;
  if (Key == SDLK_RETURN || Key == SDLK_KP_ENTER) return 13;
  return 0;
}

TShiftState ShiftState(uint32_t Buttons) {
  const SDL_Keymod Mod = SDL_GetModState();
  TShiftState S;
  S.Left = (Buttons & SDL_BUTTON_LMASK) != 0;
  S.Right = (Buttons & SDL_BUTTON_RMASK) != 0;
  S.Middle = (Buttons & SDL_BUTTON_MMASK) != 0;
  S.Shift = (Mod & KMOD_SHIFT) != 0;
  S.Ctrl = (Mod & KMOD_CTRL) != 0;
  S.Alt = (Mod & KMOD_ALT) != 0;
  return S;
}

TMouseButton Button(uint8_t SdlButton) {
  if (SdlButton == SDL_BUTTON_RIGHT) return TMouseButton::mbRight;
  if (SdlButton == SDL_BUTTON_MIDDLE) return TMouseButton::mbMiddle;
  return TMouseButton::mbLeft;
}

// Every screen's work area (the screen less its panels), the primary one first.
std::vector<TRect> WorkAreas() {
  std::vector<TRect> Areas;
  for (int I = 0; I < SDL_GetNumVideoDisplays(); ++I) {
    SDL_Rect R{};
    if (SDL_GetDisplayUsableBounds(I, &R) == 0)
      Areas.push_back(TRect{R.x, R.y, R.x + R.w, R.y + R.h});
  }
  return Areas;
}

// The pointer stays in the game's screen while it fills the screen; a window lets it go.
void GrabInFullScreen(const TSdlScreen& Screen) {
  SDL_SetWindowGrab(Screen.Window(), Screen.FullScreen() ? SDL_TRUE : SDL_FALSE);
}

struct TRun {
  THost& Host;
  TSdlScreen& Screen;
  TLoop& Loop;
  TPreferences& Preferences;
};

// F11 or Alt+Enter: the whole screen to a window at its last place, or back.
void SwitchWindow(TRun& Run) {
  TSdlScreen& Screen = Run.Screen;
  const bool ToWindow = Screen.FullScreen();
  Screen.SetFullScreen(!ToWindow, Run.Preferences.Window(WorkAreas()));
  GrabInFullScreen(Screen);
  Run.Preferences.SetWindowed(ToWindow);
  Run.Host.Invalidate();
}

// Hands one SDL event to the host, or to the program where it is the program's own.
void Deliver(TRun& Run, const SDL_Event& E) {
  THost& Host = Run.Host;
  TSdlScreen& Screen = Run.Screen;
  switch (E.type) {
    case SDL_QUIT:
      Host.Close();
      break;
    case SDL_KEYDOWN: {
      const uint16_t Key = VirtualKey(E.key.keysym.sym);
      if (Key == 0) break;
      const TShiftState Shift = ShiftState(SDL_GetMouseState(nullptr, nullptr));
      const TOwnKey Own = Run.Loop.Key(Key, Shift, E.key.repeat != 0);
      if (Own == TOwnKey::SwitchWindow) SwitchWindow(Run);
      if (Own == TOwnKey::None) Host.KeyDown(Key, Shift);
      break;
    }
    case SDL_MOUSEBUTTONDOWN: {
      const TPoint At = Screen.ToFrame(E.button.x, E.button.y);
      Host.MouseDown(Button(E.button.button),
                     ShiftState(SDL_GetMouseState(nullptr, nullptr) | SDL_BUTTON(E.button.button)),
                     At.X, At.Y);
      break;
    }
    case SDL_MOUSEMOTION: {
      const TPoint At = Screen.ToFrame(E.motion.x, E.motion.y);
      Host.MouseMove(ShiftState(E.motion.state), At.X, At.Y);
      break;
    }
    case SDL_WINDOWEVENT:
      if (E.window.event == SDL_WINDOWEVENT_EXPOSED ||
          E.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Screen.ShowWholeNext();
        Host.Invalidate();
      }
      // On another monitor the game lays out for its screen at the next scene; until then
      // the frame is fitted. A plain resize keeps the layout.
      if (E.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
        Application.ScreenChanged(DisplayScreen(E.window.data1));
      }
      if ((E.window.event == SDL_WINDOWEVENT_MOVED ||
           E.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
          !Screen.FullScreen()) {
        Run.Preferences.RememberWindow(Screen.Place());
      }
      break;
    default:
      break;
  }
}

// Whether the player is at the game, as SDL keeps it in the window's flags whatever order
// the events that set them came in (a message box moves the focus away and back).
void ReportPresence(TLoop& Loop, SDL_Window* Window) {
  const uint32_t Flags = SDL_GetWindowFlags(Window);
  Loop.SetFocused((Flags & SDL_WINDOW_INPUT_FOCUS) != 0);
  Loop.SetHidden((Flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0);
}

void RunLoop(THost& Host, TSdlScreen& Screen, TPreferences& Preferences) {
  TLoop Loop(Host, &Preferences, &SDL_GetTicks64);
  TRun Run{Host, Screen, Loop, Preferences};
  uint64_t Wait = 0;
  while (Host.Running()) {
    SDL_Event E;
    if (SDL_WaitEventTimeout(&E, int(Wait)) != 0) {
      Deliver(Run, E);
      while (Host.Running() && SDL_PollEvent(&E) != 0) Deliver(Run, E);
    }
    if (!Host.Running()) break;
    ReportPresence(Loop, Screen.Window());
    Wait = Loop.Pass();
  }
}

// Opens the window over the whole display, or the window the player asked for, and runs
// the host's loop in it until the form ends; false when the window cannot be opened.
bool RunInWindow(THost& Host, TPreferences& Preferences, bool Windowed) {
  const TForm& Form = *Host.Form();
  TSdlScreen Screen;
  const bool Opened = Windowed ? Screen.OpenResizable(Form.Caption, Preferences.Window(WorkAreas()))
                               : Screen.Open(Form.Caption, Form.Width(), Form.Height());
  if (!Opened) {
    std::fprintf(stderr, "Wispvire: cannot open the window: %s\n", SDL_GetError());
    return false;
  }
  SDL_SetWindowTitle(Screen.Window(), Form.Caption.c_str());
  GrabInFullScreen(Screen);
  backend::SetCursorVisible(called_by_backends::CursorCount() >= 0);
  Host.SetScreen(&Screen);
  RunLoop(Host, Screen, Preferences);
  Host.SetScreen(nullptr);
  Preferences.SaveWindow();
  return true;
}

}  // namespace
}  // namespace desktop

void backend::SetCursorVisible(bool Visible) {
  // SDL skips a call that does not change its own state: set both ways so the window
  // that exists now gets the cursor wanted.
  SDL_ShowCursor(Visible ? SDL_DISABLE : SDL_ENABLE);
  SDL_ShowCursor(Visible ? SDL_ENABLE : SDL_DISABLE);
}

std::string backend::OpenDisplay(TPhysicalScreen& Physical, TDevices& /*Devices*/) {
  return desktop::OpenDisplay(Physical);
}

std::unique_ptr<TPreferences> backend::LoadPreferences() {
  return std::make_unique<TPreferences>();
}

bool backend::RunForm(THost& Host, TPreferences& Preferences, bool Windowed) {
  return desktop::RunInWindow(Host, Preferences, Windowed);
}

void backend::EndProgram(int /*ExitCode*/) {
  SDL_Quit();
}

// SDL reads it from /proc/self/exe.
std::string backend::ProgramFolder() {
  char* Base = SDL_GetBasePath();
  if (Base == nullptr) return {};
  std::string Folder = Base;
  SDL_free(Base);
  return Folder;
}

}  // namespace platform
