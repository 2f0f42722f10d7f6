// The application in a browser page: the frame drawn into the page's canvas (only the
// changed rectangles), the 15 ms timer from the browser's timers, and the mouse, touch and
// keys from DOM events, which the page's script (app.js) hands to the wv_ exports
// below. Nothing here blocks: Run starts the timer and returns, and the page keeps
// the program alive. A hidden page holds the game, and M mutes, kept in the page's
// local storage as the desktop keeps it in its settings file.
#include <emscripten.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "backends/web/WebBackend.h"
#include "platform/audio/AudioOutput.h"
#include "platform/canvas/Redraw.h"
#include "platform/canvas/Scale.h"
#include "platform/host/App.h"
#include "platform/host/Form.h"
#include "platform/host/Host.h"
#include "platform/host/Loop.h"
#include "platform/host/Preferences.h"
#include "platform/image/ImageCache.h"
#include "platform/image/Images.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Files.h"

namespace platform {
namespace web {
namespace {

THost* Live = nullptr;  // the application's host, while its form runs
// The page's copy of the frame, in the canvas's byte order, left uninitialised: a whole frame
// is written before it is shown, and clearing megabytes of fresh memory costs a page fault
// every 4 KB.
std::unique_ptr<uint8_t[]> Rgba;
size_t RgbaBytes = 0;
std::vector<int32_t> RectList;  // Left, Top, Width, Height of each rectangle to show
std::optional<TLoop> Loop;      // around the live host
bool ShowWhole = true;

// clang-format off
// NOLINTBEGIN: the bodies are JavaScript
EM_JS(void, wv_screen_size, (int* Width, int* Height, double* Ratio), {
  const size = Module.wvApp.screenSize();
  HEAP32[Width >> 2] = size[0];
  HEAP32[Height >> 2] = size[1];
  HEAPF64[Ratio >> 3] = size[2];
});
EM_JS(void, wv_open_screen, (int Width, int Height, const char* Caption), {
  Module.wvApp.openScreen(Width, Height, UTF8ToString(Caption));
});
EM_JS(void, wv_present, (uint8_t* Pixels, int Width, int Height, const int32_t* Rects, int Count), {
  Module.wvApp.present(Pixels, Width, Height, Rects, Count);
});
EM_JS(void, wv_show_cursor, (int Shown), { Module.wvApp.showCursor(Shown != 0); });
EM_JS(void, wv_start_timer, (double DelayMs), { Module.wvApp.startTimer(DelayMs); });
EM_JS(void, wv_program_ended, (int ExitCode), { Module.wvApp.programEnded(ExitCode); });
EM_JS(int, wv_read_settings, (char* Text, int Size), {
  return stringToUTF8(Module.wvApp.readSettings(), Text, Size);
});
EM_JS(void, wv_write_settings, (const char* Text), { Module.wvApp.writeSettings(UTF8ToString(Text)); });
// NOLINTEND
// clang-format on

TShiftState ShiftState(int Buttons, int Mods) {
  TShiftState S;
  S.Left = (Buttons & 1) != 0;
  S.Right = (Buttons & 2) != 0;
  S.Middle = (Buttons & 4) != 0;
  S.Shift = (Mods & 1) != 0;
  S.Ctrl = (Mods & 2) != 0;
  S.Alt = (Mods & 4) != 0;
  return S;
}

// Our pixels are 0xAARRGGBB words (bytes B, G, R, A); the canvas takes R, G, B, A bytes.
void ConvertArea(const TBitmap& Frame, const TRect& Area) {
  for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
    const TPixel* From = Frame.ScanLine(Y) + Area.Left;
    uint8_t* To = Rgba.get() + (size_t(Y) * size_t(Frame.Width()) + size_t(Area.Left)) * 4;
    for (int X = Area.Left; X < Area.Right; ++X, ++From, To += 4) {
      To[0] = uint8_t(*From >> 16);
      To[1] = uint8_t(*From >> 8);
      To[2] = uint8_t(*From);
      To[3] = 255;
    }
  }
}

void Present(const TBitmap& Frame, const std::vector<TRect>& Changed) {
  if (Frame.Empty()) return;
  const size_t Bytes = size_t(Frame.Width()) * size_t(Frame.Height()) * 4;
  const bool Whole = ShowWhole || RgbaBytes != Bytes;
  if (RgbaBytes != Bytes) {
    Rgba.reset(new uint8_t[Bytes]);
    RgbaBytes = Bytes;
  }
  ShowWhole = false;
  const std::vector<TRect> Areas = AreasToShow(Changed, Frame.Width(), Frame.Height(), Whole);
  if (Areas.empty()) return;
  RectList.clear();
  for (const TRect& Area : Areas) {
    ConvertArea(Frame, Area);
    RectList.insert(RectList.end(), {Area.Left, Area.Top, Area.Width(), Area.Height()});
  }
  wv_present(Rgba.get(), Frame.Width(), Frame.Height(), RectList.data(), int(Areas.size()));
}

// The page's canvas as the host's screen.
class TPageScreen : public IScreen {
 public:
  void Present(TBitmap& Frame, const std::vector<TRect>& Changed) override {
    web::Present(Frame, Changed);
  }
};
TPageScreen PageScreen;

bool EndShown = false;  // the page was told that the program ended

void ShowEnd(int ExitCode) {
  if (EndShown) return;
  EndShown = true;
  wv_program_ended(ExitCode);
}

// Tells the page once the host's form has ended; true while it runs.
bool StillRunning() {
  if (Live == nullptr) return false;
  if (Live->Running()) return true;
  const int ExitCode = Live->ExitCode().value_or(0);
  Live = nullptr;
  Loop.reset();
  ShowEnd(ExitCode);
  return false;
}

// The page's clock in whole milliseconds, rounded up: a timer that the browser runs a
// fraction of a millisecond early still finds its tick due, and is not called again at once.
uint64_t NowMs() {
  return uint64_t(std::ceil(emscripten_get_now()));
}

std::string StoredSettings() {
  char Text[1024];
  wv_read_settings(Text, int(sizeof(Text)));
  return Text;
}

// After each event from the page: the paint it asked for.
void AfterEvent() {
  if (!StillRunning()) return;
  Live->PaintIfRequested();
  StillRunning();
}

// Starts the game in the page and returns at once; the timer and the page's events
// drive the host one step at a time from then on.
void StartInPage(THost& Host, TPreferences& Preferences) {
  Live = &Host;
  EndShown = false;
  // The canvas is cleared when it opens, also for a run after an earlier one has ended.
  ShowWhole = true;
  const TForm& Form = *Host.Form();
  wv_open_screen(Form.Width(), Form.Height(), Form.Caption.c_str());
  backend::SetCursorVisible(called_by_backends::CursorCount() >= 0);
  Host.SetScreen(&PageScreen);
  Loop.emplace(Host, &Preferences, &NowMs);
  // The first frame is painted in the page's next task (wv_paint): the program's start and
  // its first paint each hold the page half as long.
  wv_start_timer(kTimerIntervalMs);
}

}  // namespace
}  // namespace web

void backend::SetCursorVisible(bool Visible) {
  web::wv_show_cursor(Visible ? 1 : 0);
}

std::string backend::OpenDisplay(TPhysicalScreen& Physical, TDevices& /*Devices*/) {
  web::wv_screen_size(&Physical.Width, &Physical.Height, &Physical.Scale);
  return "";
}

// What the player chose around the game and finds again at the next visit (M mutes), kept
// in the page's local storage as the settings file's text.
std::unique_ptr<TPreferences> backend::LoadPreferences() {
  return std::make_unique<TPreferences>(
      web::StoredSettings(), [](const std::string& Text) { web::wv_write_settings(Text.c_str()); });
}

bool backend::RunForm(THost& Host, TPreferences& Preferences, bool /*Windowed*/) {
  web::StartInPage(Host, Preferences);
  return true;
}

void backend::EndProgram(int ExitCode) {
  web::ShowEnd(ExitCode);
}

}  // namespace platform

using platform::web::Live;

// The timer's callback: a pass of the loop; returns the delay until the next call, or a
// negative number once the program has ended. While a message box is open the game stands
// still.
extern "C" EMSCRIPTEN_KEEPALIVE double wv_timer() {
  using namespace platform;
  using namespace platform::web;
  if (Live == nullptr) return -1;
  if (!Loop->Away()) web::KeepSoundTime(emscripten_get_now());
  if (web::MessageBoxOpen()) {
    Loop->Restart();
    return kTimerIntervalMs;
  }
  const uint64_t Wait = Loop->Pass();
  if (!StillRunning()) return -1;
  return double(Wait);
}

// The paint the program asked for (its first frame), outside any event.
extern "C" EMSCRIPTEN_KEEPALIVE void wv_paint() {
  platform::web::AfterEvent();
}

// The page hidden (1) or shown again (0): the loop holds or frees the game at once, as the
// hidden page's timer looks in seldom.
extern "C" EMSCRIPTEN_KEEPALIVE void wv_set_away(int Hidden) {
  using namespace platform;
  using namespace platform::web;
  if (Live == nullptr || !Loop) return;
  Loop->SetHidden(Hidden != 0);
  if (!web::MessageBoxOpen()) Loop->Pass();
  StillRunning();
}

extern "C" EMSCRIPTEN_KEEPALIVE double wv_tick_count() {
  return platform::web::Loop ? double(platform::web::Loop->TickCount()) : 0;
}

// Where the page shows a frame of FrameWidth x FrameHeight in a window of WindowWidth x
// WindowHeight device pixels, as a desktop window shows it (TFit): Left, Top, Width, Height,
// and S for S x S blocks or 0 when smoothed to another size.
extern "C" EMSCRIPTEN_KEEPALIVE const int32_t* wv_fit(int FrameWidth, int FrameHeight,
                                                      int WindowWidth, int WindowHeight) {
  static int32_t Place[5];
  const platform::TFit Fit = platform::FitFrame(FrameWidth, FrameHeight, WindowWidth, WindowHeight);
  Place[0] = Fit.Shown.Left;
  Place[1] = Fit.Shown.Top;
  Place[2] = Fit.Shown.Width();
  Place[3] = Fit.Shown.Height();
  Place[4] = Fit.Whole;
  return Place;
}

// What the form offers the player now (platform::TScene), for the page's hints and its
// way back; 0 once the program has ended.
extern "C" EMSCRIPTEN_KEEPALIVE int wv_scene() {
  using namespace platform;
  using namespace platform::web;
  const TForm* Form = Live != nullptr ? Live->Form() : nullptr;
  return Form != nullptr ? int(Form->Scene()) : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int wv_muted() {
  return platform::audio::Muted() ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void wv_mouse_move(int X, int Y, int Buttons, int Mods) {
  using namespace platform;
  using namespace platform::web;
  if (Live == nullptr) return;
  Live->MouseMove(ShiftState(Buttons, Mods), X, Y);
  AfterEvent();
}

// Button: 0 left, 1 middle, 2 right, as the DOM numbers them.
extern "C" EMSCRIPTEN_KEEPALIVE void wv_mouse_down(int Button, int X, int Y, int Buttons,
                                                   int Mods) {
  using namespace platform;
  using namespace platform::web;
  const TMouseButton Which = Button == 2   ? TMouseButton::mbRight
                             : Button == 1 ? TMouseButton::mbMiddle
                                           : TMouseButton::mbLeft;
  if (Live == nullptr) return;
  Live->MouseDown(Which, ShiftState(Buttons, Mods), X, Y);
  AfterEvent();
}

// The program's own keys (M) go to the loop, the others to the game.
extern "C" EMSCRIPTEN_KEEPALIVE void wv_key_down(int Key, int Buttons, int Mods, int Repeated) {
  using namespace platform;
  using namespace platform::web;
  if (Live == nullptr) return;
  const TShiftState Shift = ShiftState(Buttons, Mods);
  if (Loop->Key(uint16_t(Key), Shift, Repeated != 0) != TOwnKey::None) return;
  Live->KeyDown(uint16_t(Key), Shift);
  AfterEvent();
}

// The device pixel ratio changed (the window moved to a screen of another scale, or the
// zoom): the game lays out for the new logical screen at its next scene.
extern "C" EMSCRIPTEN_KEEPALIVE void wv_screen_changed() {
  platform::TPhysicalScreen Physical;
  platform::web::wv_screen_size(&Physical.Width, &Physical.Height, &Physical.Scale);
  platform::Application.ScreenChanged(Physical);
}

// The canvas lost what it showed: the next paint sends the whole frame.
extern "C" EMSCRIPTEN_KEEPALIVE void wv_show_whole() {
  platform::web::ShowWhole = true;
  if (Live != nullptr) Live->Invalidate();
}

// Where the program's unused memory begins (media.js writes its pages once before the start).
extern "C" EMSCRIPTEN_KEEPALIVE uintptr_t wv_memory_top() {
  return reinterpret_cast<uintptr_t>(sbrk(0));
}

// Decodes a picture the program's start shows (a BMP, or a JPEG the page decoded) into the
// picture cache, in a task of the page's own: the start is one task, which cannot yield, and
// then finds it decoded.
extern "C" EMSCRIPTEN_KEEPALIVE void wv_decode_picture(const char* FileName, int Jpeg) {
  const std::optional<std::string> Path = platform::ResolveFile(FileName);
  if (Path)
    platform::images::Load(*Path, Jpeg != 0 ? platform::ReadJpegFile : platform::ReadBmpFile);
}
