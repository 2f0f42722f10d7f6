// The application in a browser page: the frame drawn into the page's canvas (only the
// changed rectangles), the 15 ms timer from the browser's timers, and the mouse and
// keys from DOM events, which the page's script (web/app.js) hands to the wv_ exports
// below. Nothing here blocks: Run starts the timer and returns, and the page keeps
// the program alive.
#include <emscripten.h>

#include <cstdio>

#include "platform/Backend.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "platform/WebBackend.h"

namespace platform {

TApplication Application;

namespace {

TForm* Live = nullptr;           // the running main form, until it closes
std::vector<uint8_t> Rgba;        // the page's copy of the frame, in the canvas's byte order
std::vector<int32_t> RectList;    // Left, Top, Width, Height of each rectangle to show
double NextTick = 0;
bool ShowWhole = true;
int ShownCursor = 2;              // neither hidden (0) nor shown (1) yet
std::unique_ptr<TForm>* Owner = nullptr;  // the application's hold on the main form

// NOLINTBEGIN: the bodies are JavaScript
EM_JS(void, wv_screen_size, (int* Width, int* Height), {
  const size = Module.wvApp.screenSize();
  HEAP32[Width >> 2] = size[0];
  HEAP32[Height >> 2] = size[1];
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
// NOLINTEND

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
    uint8_t* To = Rgba.data() + (size_t(Y) * size_t(Frame.Width()) + size_t(Area.Left)) * 4;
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
  const TRect Whole{0, 0, Frame.Width(), Frame.Height()};
  std::vector<TRect> Areas;
  if (ShowWhole || Rgba.size() != Bytes) {
    Rgba.assign(Bytes, 0);
    Areas.push_back(Whole);
    ShowWhole = false;
  } else {
    for (const TRect& R : Changed) {
      TRect Part;
      if (IntersectRect(Part, R, Whole)) Areas.push_back(Part);
    }
  }
  if (Areas.empty()) return;
  RectList.clear();
  for (const TRect& Area : Areas) {
    ConvertArea(Frame, Area);
    RectList.insert(RectList.end(), {Area.Left, Area.Top, Area.Width(), Area.Height()});
  }
  wv_present(Rgba.data(), Frame.Width(), Frame.Height(), RectList.data(), int(Areas.size()));
}

void ApplyCursor() {
  const int Shown = backend::CursorCount() >= 0 ? 1 : 0;
  if (Shown == ShownCursor) return;
  ShownCursor = Shown;
  wv_show_cursor(Shown);
}

void EndProgram(int ExitCode);

// Runs one event of the form; a Halt inside ends the program, as the native loop does.
template <class F>
void Deliver(F&& Handler) {
  if (Live == nullptr) return;
  try {
    GuardEvent(Handler);
  } catch (const THalt& H) {
    EndProgram(H.ExitCode);
    return;
  }
  if (Live->Closing()) EndProgram(0);
}

void PaintIfRequested() {
  if (Live == nullptr || !Live->PaintRequested()) return;
  Live->ClearPaintRequest();
  Deliver([] { Live->PaintFrame(); });
  if (Live == nullptr) return;
  Present(Live->Frame(), Live->PaintedAreas());
  ApplyCursor();
}

}  // namespace

void TApplication::Adopt(std::unique_ptr<TForm> Form) {
  Owner = &MainForm_;
  MainForm_ = std::move(Form);
  int Width = 0, Height = 0;
  wv_screen_size(&Width, &Height);
  backend::SetScreenSize(Width, Height);
  try {
    GuardEvent([this] { MainForm_->FormCreate(); });
  } catch (const THalt& H) {
    ExitCode_ = H.ExitCode;
    Halted_ = true;
  }
}

// Starts the game in the page and returns at once; the timer and the page's events
// drive it from then on.
int TApplication::Run() {
  if (!MainForm_ || Halted_) {
    if (MainForm_) GuardEvent([this] { MainForm_->FormDestroy(); });
    MainForm_.reset();
    wv_program_ended(ExitCode_);
    return ExitCode_;
  }
  Live = MainForm_.get();
  wv_open_screen(Live->Width(), Live->Height(), Live->Caption.c_str());
  ApplyCursor();
  NextTick = emscripten_get_now() + kTimerIntervalMs;
  Live->Invalidate();
  PaintIfRequested();
  if (Live != nullptr) wv_start_timer(kTimerIntervalMs);
  return 0;
}

namespace {

void EndProgram(int ExitCode) {
  if (Owner == nullptr || Live == nullptr) return;
  Live = nullptr;
  try {
    GuardEvent([] { (*Owner)->FormDestroy(); });
  } catch (const THalt& H) {
    ExitCode = H.ExitCode;
  }
  Owner->reset();
  wv_program_ended(ExitCode);
}

}  // namespace
}  // namespace platform

using platform::Live;

// The timer's callback: one tick when its time has come (missed periods are dropped,
// not replayed in a burst), then the paint; returns the delay until the next call, or
// a negative number once the program has ended.
extern "C" EMSCRIPTEN_KEEPALIVE double wv_timer() {
  using namespace platform;
  if (Live == nullptr) return -1;
  const double Now = emscripten_get_now();
  web::KeepSoundTime(Now);
  if (web::MessageBoxOpen()) {
    NextTick = Now + kTimerIntervalMs;
    return kTimerIntervalMs;
  }
  if (Now >= NextTick) {
    Deliver([] { Live->Timer1Timer(); });
    NextTick += kTimerIntervalMs;
    if (NextTick <= Now) NextTick = Now + kTimerIntervalMs;
  }
  PaintIfRequested();
  if (Live == nullptr) return -1;
  const double Delay = NextTick - emscripten_get_now();
  return Delay > 0 ? Delay : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void wv_mouse_move(int X, int Y, int Buttons, int Mods) {
  using namespace platform;
  Deliver([=] { Live->FormMouseMove(ShiftState(Buttons, Mods), X, Y); });
  PaintIfRequested();
}

// Button: 0 left, 1 middle, 2 right, as the DOM numbers them.
extern "C" EMSCRIPTEN_KEEPALIVE void wv_mouse_down(int Button, int X, int Y, int Buttons, int Mods) {
  using namespace platform;
  const TMouseButton Which = Button == 2   ? TMouseButton::mbRight
                             : Button == 1 ? TMouseButton::mbMiddle
                                           : TMouseButton::mbLeft;
  Deliver([=] { Live->FormMouseDown(Which, ShiftState(Buttons, Mods), X, Y); });
  PaintIfRequested();
}

extern "C" EMSCRIPTEN_KEEPALIVE void wv_key_down(int Key, int Buttons, int Mods) {
  using namespace platform;
  Deliver([=] {
    uint16_t K = uint16_t(Key);
    Live->FormKeyDown(K, ShiftState(Buttons, Mods));
  });
  PaintIfRequested();
}

// The canvas lost what it showed: the next paint sends the whole frame.
extern "C" EMSCRIPTEN_KEEPALIVE void wv_show_whole() {
  platform::ShowWhole = true;
  if (Live != nullptr) Live->Invalidate();
}
