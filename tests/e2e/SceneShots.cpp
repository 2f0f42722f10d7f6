// Screenshots of every scene on a logical screen of a given size, from the headless game:
// the menu, the round's sign with the dog's walk, a wave, the dog's result and game over.
// For looking at, not for comparing: the floor of the logical screen (kMinLogicalHeight)
// is the smallest height where all of them are whole (scripts/scene-shots.sh).
//
//   wv_scene_shots WIDTH HEIGHT FOLDER
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "Harness.h"
#include "backends/headless/Headless.h"
#include "game/uGameDEF.h"
#include "game/uMain.h"

namespace {

using platform::THeadlessApp;

e2e::Image Shot(const platform::TBitmap& Frame) {
  e2e::Image Out;
  Out.Width = Frame.Width();
  Out.Height = Frame.Height();
  Out.Pixels.reserve(size_t(Out.Width) * size_t(Out.Height));
  for (int Y = 0; Y < Frame.Height(); ++Y)
    for (int X = 0; X < Frame.Width(); ++X) Out.Pixels.push_back(Frame.Pixel(X, Y) & 0xFFFFFFu);
  return Out;
}

// Ticks until Done, at most Limit of them; false when Done never came.
bool TickUntil(THeadlessApp& App, const std::function<bool()>& Done, int Limit) {
  for (int I = 0; I < Limit && !App.Closed(); ++I) {
    if (Done()) return true;
    App.Tick();
  }
  return Done();
}

}  // namespace

int main(int Count, char** Values) {
  if (Count != 4) {
    std::fprintf(stderr, "usage: wv_scene_shots WIDTH HEIGHT FOLDER\n");
    return 2;
  }
  const int Width = std::atoi(Values[1]);
  const int Height = std::atoi(Values[2]);
  const std::string Prefix = std::string(Values[3]) + "/" + Values[1] + "x" + Values[2] + "-";
  THeadlessApp App(Width, Height);
  if (App.CreateForm(wv::DuckForm) == nullptr) return 1;
  auto Save = [&](const char* Scene) {
    if (!e2e::SavePng(Shot(App.Screen()), Prefix + Scene + ".png")) std::exit(1);
  };
  auto In = [&](uint8_t State) { return [&App, State] { return wv::DuckForm->State == State; }; };
  // The cursor waits in a corner of the ground, out of the way.
  App.MouseMove(4, Height - 4);
  App.Tick(150);
  Save("menu");
  platform::TShiftState Left;
  Left.Left = true;
  App.MouseDown(Left);
  App.Tick(40);
  Save("sign");
  App.Tick(90);
  Save("dog");
  if (!TickUntil(App, In(wv::gsShooting), 4000)) return 1;
  App.Tick(80);
  Save("wave");
  if (!TickUntil(App, In(wv::gsWaveResult), 4000)) return 1;
  App.Tick(60);
  Save("result");
  if (!TickUntil(App, In(wv::gsGameOver), 100000)) return 1;
  App.Tick(120);
  Save("gameover");
  return 0;
}
