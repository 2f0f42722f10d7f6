#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "Harness.h"
#include "Scene.h"
#include "Xvfb.h"

namespace bench {

namespace {

using e2e::Clock;
using e2e::Ms;

constexpr Ms kWindow{10000};
constexpr unsigned kLeftButton = 1;

struct TPace {
  int64_t Ns = 0;
  double Ticks = 0;
  double Paints = 0;
};

// The last "pace" line the game has printed so far.
TPace LastPace(const e2e::Session& Game) {
  std::istringstream Log(Game.GameStderr());
  TPace Last;
  for (std::string Line; std::getline(Log, Line);) {
    long long Ns = 0;
    unsigned long long Ticks = 0, Paints = 0;
    if (std::sscanf(Line.c_str(), "pace %lld ticks %llu paints %llu", &Ns, &Ticks, &Paints) == 3) {
      Last = TPace{Ns, double(Ticks), double(Paints)};
    }
  }
  return Last;
}

// Waits for the game's next pace line, so that a CPU reading taken now goes with it.
TPace NextPace(const e2e::Session& Game) {
  const TPace Before = LastPace(Game);
  const auto Deadline = Clock::now() + Ms(3000);
  TPace Now = Before;
  while (Now.Ns == Before.Ns && Clock::now() < Deadline) {
    std::this_thread::sleep_for(Ms(2));
    Now = LastPace(Game);
  }
  return Now;
}

// User and system time of every thread of Pid, in seconds.
double CpuSeconds(pid_t Pid) {
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Text((std::istreambuf_iterator<char>(Stat)), std::istreambuf_iterator<char>());
  const size_t Close = Text.rfind(')');
  if (Close == std::string::npos) return 0;
  std::istringstream Fields(Text.substr(Close + 2));
  std::string Field;
  double UserTicks = 0, SystemTicks = 0;
  // After the name: state is field 3, utime 14 and stime 15.
  for (int Index = 3; Index <= 15 && Fields >> Field; ++Index) {
    if (Index == 14) UserTicks = std::stod(Field);
    if (Index == 15) SystemTicks = std::stod(Field);
  }
  return (UserTicks + SystemTicks) / double(sysconf(_SC_CLK_TCK));
}

struct TReading {
  double GameCpu = 0;    // share of one core
  double ServerCpu = 0;  // the X server's
  double PaintsPerS = 0;
  double TicksPerS = 0;
};

// Over kWindow, while Act runs about every second.
TReading Measure(const e2e::Session& Game, const std::function<void(int)>& Act) {
  const TPace P0 = NextPace(Game);
  const double G0 = CpuSeconds(Game.GamePid()), S0 = CpuSeconds(Game.ServerPid());
  const auto End = Clock::now() + kWindow;
  for (int Step = 0; Clock::now() + Ms(1000) < End; ++Step) {
    std::this_thread::sleep_for(Ms(1000));
    Act(Step);
  }
  std::this_thread::sleep_until(End - Ms(500));
  const TPace P1 = NextPace(Game);
  const double G1 = CpuSeconds(Game.GamePid()), S1 = CpuSeconds(Game.ServerPid());
  const double Seconds = double(P1.Ns - P0.Ns) / 1e9;
  if (Seconds <= 0) return {};
  return TReading{(G1 - G0) / Seconds, (S1 - S0) / Seconds, (P1.Paints - P0.Paints) / Seconds,
                  (P1.Ticks - P0.Ticks) / Seconds};
}

void Report(TFigures& Out, const std::string& Scene, const std::string& Size, const TReading& R) {
  std::printf(
      "under Xvfb, %s at %s: game %.1f %% of a core (X server %.1f %%), %.1f paints/s, "
      "%.1f ticks/s\n",
      Scene.c_str(), Size.c_str(), 100 * R.GameCpu, 100 * R.ServerCpu, R.PaintsPerS, R.TicksPerS);
  Out.push_back({"cpu_" + Scene + "_" + Size, 100 * R.GameCpu});
  Out.push_back({"xvfb_cpu_" + Scene + "_" + Size, 100 * R.ServerCpu});
  Out.push_back({"paints_per_s_" + Scene + "_" + Size, R.PaintsPerS});
  Out.push_back({"ticks_per_s_" + Scene + "_" + Size, R.TicksPerS});
}

// The menu, then a game started with the left button and measured from its first wave
// on, one shot a second into the sky while shells are left.
bool MeasureSize(TFigures& Out, int Width, int Height, int Scale) {
  const std::string Size = std::to_string(Width) + "x" + std::to_string(Height);
  e2e::Session Game(e2e::SessionOptions{.Width = Width,
                                        .Height = Height,
                                        .AudioDriver = "dummy",
                                        .Scale = Scale,
                                        .Env = {"WISPVIRE_PACE=1"}});
  const e2e::Layout Where(Game.Width(), Game.Height());
  Game.LaunchGame();
  const auto Deadline = Clock::now() + Ms(15000);
  while (LastPace(Game).Paints < 100 && Clock::now() < Deadline) {
    std::this_thread::sleep_for(Ms(50));
  }
  if (LastPace(Game).Paints < 100) {
    std::printf("under Xvfb at %s: the game did not paint\n%s", Size.c_str(),
                Game.GameStderr().c_str());
    return false;
  }
  Game.MoveTo(Where.R - 24, Where.B - 24);
  const TReading Menu = Measure(Game, [](int) {});

  Game.Click(kLeftButton);
  const e2e::Image Shell = e2e::LoadBmp("Balle.bmp");
  bool Wave = false;
  Game.GrabUntil([&](const e2e::Image& S) { return e2e::ShellsShown(S, Where, Shell) == 3; },
                 Ms(30000), &Wave);
  if (!Wave) {
    std::printf("under Xvfb at %s: no wave began\n", Size.c_str());
    return false;
  }
  const TReading Play = Measure(Game, [&](int Step) {
    Game.MoveTo(Where.R / 5 + Step * 97 % (Where.R / 2), 60 + Step * 53 % (Where.B / 3));
    Game.Click(kLeftButton);
  });
  Report(Out, "menu", Size, Menu);
  Report(Out, "play", Size, Play);
  // The worse of the two scenes, against the 66.7 a second of the 15 ms tick.
  Out.push_back({"paints_per_s_" + Size, std::min(Menu.PaintsPerS, Play.PaintsPerS)});
  Out.push_back({"ticks_per_s_" + Size, std::min(Menu.TicksPerS, Play.TicksPerS)});
  return true;
}

// From exec to the first frame shown, in nanoseconds; negative when none was reported.
double FirstFrameNs(e2e::Session& Game, const std::string& Program) {
  Game.LaunchProgram(Program);
  if (!Game.WaitGameExit(Ms(15000))) return -1;
  const std::string Log = Game.GameStderr();
  const size_t At = Log.find("first-frame-ns ");
  if (At == std::string::npos) return -1;
  const int64_t Launched =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Game.LaunchedAt().time_since_epoch())
          .count();
  return double(std::stoll(Log.substr(At + 15)) - Launched);
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0.0 : V[V.size() / 2];
}

void MeasureStartUp(TFigures& Out, const std::string& BareSdlProgram) {
  e2e::Session Game(e2e::SessionOptions{.Width = 1920,
                                        .Height = 1080,
                                        .AudioDriver = "dummy",
                                        .Env = {"WISPVIRE_FIRST_FRAME_ONLY=1"}});
  std::vector<double> Ours, Bare;
  for (int I = 0; I < 7; ++I) {
    Ours.push_back(FirstFrameNs(Game, WV_E2E_GAME));
    Bare.push_back(FirstFrameNs(Game, BareSdlProgram));
  }
  if (*std::min_element(Ours.begin(), Ours.end()) < 0 ||
      *std::min_element(Bare.begin(), Bare.end()) < 0) {
    std::printf("start-up under Xvfb: a program did not report its first frame\n");
    return;
  }
  const double G = Median(Ours), B = Median(Bare);
  std::printf("start-up to first frame under Xvfb: game %.1f ms, bare SDL %.1f ms (medians of 7)\n",
              G / 1e6, B / 1e6);
  Out.push_back({"startup_xvfb_ms", G / 1e6});
  Out.push_back({"startup_xvfb_bare_sdl_ms", B / 1e6});
  Out.push_back({"startup_xvfb_vs_bare_sdl", G / B});
}

}  // namespace

TFigures MeasureUnderXvfb(const std::string& BareSdlProgram) {
  TFigures Out;
  try {
    MeasureStartUp(Out, BareSdlProgram);
    MeasureSize(Out, 1920, 1080, 1);
    MeasureSize(Out, 3840, 2160, 2);
  } catch (const std::exception& Error) {
    std::printf("under Xvfb: %s\n", Error.what());
  }
  return Out;
}

}  // namespace bench
