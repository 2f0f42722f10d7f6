// A scripted game on the headless backend: fixed clock, fixed input, and a hash of the
// frame at chosen ticks. Built natively and for the browser, the two runs must print
// the same lines: the game and our canvas compute the same pixels in both, text included.
#include <cstdint>
#include <cstdio>

#include "backends/headless/Headless.h"
#include "game/uMain.h"

namespace {

using platform::THeadlessApp;

uint64_t FrameHash(const platform::TBitmap& Frame) {
  uint64_t Hash = 1469598103934665603ull;  // FNV-1a
  for (int Y = 0; Y < Frame.Height(); ++Y) {
    const platform::TPixel* Row = Frame.ScanLine(Y);
    for (int X = 0; X < Frame.Width(); ++X) {
      for (int Shift = 0; Shift < 32; Shift += 8) {
        Hash ^= (Row[X] >> Shift) & 0xFF;
        Hash *= 1099511628211ull;
      }
    }
  }
  return Hash;
}

struct TStep {
  int Tick;  // the step runs before this tick
  enum { Move, LeftClick, RightClick, Escape, ShowFps, Print } Kind;
  int X = 0;
  int Y = 0;
};

// The menu, a one-duck game with the frame rate shown (F1) and shots at the sky, the
// wave's end, Esc back to the menu, then a two-duck game.
constexpr TStep kScript[] = {
    {1, TStep::Print},
    {30, TStep::Print},
    {60, TStep::Move, 500, 400},
    {61, TStep::Print},
    {62, TStep::LeftClick},
    {63, TStep::Print},
    {100, TStep::ShowFps},  // the counter's text beside the status bar's
    {120, TStep::Print},
    {250, TStep::Print},
    {400, TStep::Print},
    {420, TStep::Move, 300, 200},
    {421, TStep::LeftClick},
    {422, TStep::Print},
    {440, TStep::Move, 600, 250},
    {441, TStep::LeftClick},
    {442, TStep::Print},
    {460, TStep::Move, 512, 300},
    {461, TStep::LeftClick},
    {462, TStep::Print},
    {600, TStep::Print},
    {800, TStep::Print},
    {1000, TStep::Print},
    {1001, TStep::Escape},
    {1002, TStep::Print},
    {1040, TStep::RightClick},
    {1041, TStep::Print},
    {1300, TStep::Print},
};

void Run(THeadlessApp& App, const TStep& Step, int Tick) {
  switch (Step.Kind) {
    case TStep::Move:
      App.MouseMove(Step.X, Step.Y);
      break;
    case TStep::LeftClick: {
      platform::TShiftState Shift;
      Shift.Left = true;
      App.MouseDown(Shift, platform::TMouseButton::mbLeft);
      break;
    }
    case TStep::RightClick: {
      platform::TShiftState Shift;
      Shift.Right = true;
      App.MouseDown(Shift, platform::TMouseButton::mbRight);
      break;
    }
    case TStep::Escape:
      App.KeyDown(platform::VK_ESCAPE);
      break;
    case TStep::ShowFps:
      App.KeyDown(platform::VK_F1);
      break;
    case TStep::Print: {
      const platform::TBitmap& Frame = App.Screen();
      std::printf("frame %d %dx%d %016llx\n", Tick, Frame.Width(), Frame.Height(),
                  static_cast<unsigned long long>(FrameHash(Frame)));
      break;
    }
  }
}

}  // namespace

int main() {
  THeadlessApp App(1024, 768);
  App.CreateForm(wv::DuckForm);
  int Tick = 0;
  for (const TStep& Step : kScript) {
    for (; Tick < Step.Tick && !App.Closed(); ++Tick) App.Tick();
    Run(App, Step, Tick);
  }
  std::printf("end %d\n", Tick);
  std::fflush(stdout);
  return 0;
}
