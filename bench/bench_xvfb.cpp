#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "Harness.h"
#include "Scene.h"
#include "Xvfb.h"
#include "backends/headless/Headless.h"
#include "game/uMain.h"
#include "platform/canvas/Redraw.h"

namespace bench {

namespace {

using e2e::Clock;
using e2e::Ms;
using platform::TRect;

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
  double ServerCpu = 0;  // the other process's: the X server, or Wine's wineserver
  double OtherCpu = 0;   // a third one's, when there is one: the X server under Wine
  double PaintsPerS = 0;
  double TicksPerS = 0;
};

// Over kWindow, while Act runs about every second; Server and Other (when not -1) are the
// other processes measured. Timed by the game's pace lines, or by the clock when it prints
// none.
TReading Measure(const e2e::Session& Game, pid_t Server, pid_t Other,
                 const std::function<void(int)>& Act) {
  const bool Paced = LastPace(Game).Ns != 0;
  const TPace P0 = Paced ? NextPace(Game) : TPace{};
  const auto T0 = Clock::now();
  const double G0 = CpuSeconds(Game.GamePid()), S0 = CpuSeconds(Server);
  const double O0 = Other < 0 ? 0 : CpuSeconds(Other);
  const auto End = T0 + kWindow;
  for (int Step = 0; Clock::now() + Ms(1000) < End; ++Step) {
    std::this_thread::sleep_for(Ms(1000));
    Act(Step);
  }
  std::this_thread::sleep_until(End - Ms(500));
  const TPace P1 = Paced ? NextPace(Game) : TPace{};
  const auto T1 = Clock::now();
  const double G1 = CpuSeconds(Game.GamePid()), S1 = CpuSeconds(Server);
  const double O1 = Other < 0 ? 0 : CpuSeconds(Other);
  const double Seconds =
      Paced ? double(P1.Ns - P0.Ns) / 1e9 : std::chrono::duration<double>(T1 - T0).count();
  if (Seconds <= 0) return {};
  return TReading{(G1 - G0) / Seconds, (S1 - S0) / Seconds, (O1 - O0) / Seconds,
                  (P1.Paints - P0.Paints) / Seconds, (P1.Ticks - P0.Ticks) / Seconds};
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

struct TScenes {
  TReading Menu;
  TReading Play;
};

// The menu the game shows, then a game started with the left button and measured from its
// first wave on, one shot a second into the sky while shells are left. Server and Other are
// the other processes measured; nothing when no wave began.
std::optional<TScenes> MeasureMenuAndPlay(e2e::Session& Game, pid_t Server, pid_t Other = -1) {
  const e2e::Layout Where(Game.Width(), Game.Height());
  Game.MoveTo(Where.R - 24, Where.B - 24);
  TScenes Out;
  Out.Menu = Measure(Game, Server, Other, [](int) {});

  Game.Click(kLeftButton);
  const e2e::Image Shell = e2e::LoadBmp("Balle.bmp");
  bool Wave = false;
  Game.GrabUntil([&](const e2e::Image& S) { return e2e::ShellsShown(S, Where, Shell) == 3; },
                 Ms(30000), &Wave);
  if (!Wave) return std::nullopt;
  Out.Play = Measure(Game, Server, Other, [&](int Step) {
    Game.MoveTo(Where.R / 5 + Step * 97 % (Where.R / 2), 60 + Step * 53 % (Where.B / 3));
    Game.Click(kLeftButton);
  });
  return Out;
}

// Until the game has painted a hundred frames; false, said, when it does not.
bool WaitForPaints(const e2e::Session& Game, const std::string& Size) {
  const auto Deadline = Clock::now() + Ms(15000);
  while (LastPace(Game).Paints < 100 && Clock::now() < Deadline) {
    std::this_thread::sleep_for(Ms(50));
  }
  if (LastPace(Game).Paints >= 100) return true;
  std::printf("under Xvfb at %s: the game did not paint\n%s", Size.c_str(),
              Game.GameStderr().c_str());
  return false;
}

bool MeasureSize(TFigures& Out, int Width, int Height, int Scale) {
  const std::string Size = std::to_string(Width) + "x" + std::to_string(Height);
  e2e::Session Game(e2e::SessionOptions{.Width = Width,
                                        .Height = Height,
                                        .AudioDriver = "dummy",
                                        .Scale = Scale,
                                        .Env = {"WISPVIRE_PACE=1"}});
  Game.LaunchGame();
  if (!WaitForPaints(Game, Size)) return false;
  const std::optional<TScenes> Scenes = MeasureMenuAndPlay(Game, Game.ServerPid());
  if (!Scenes) {
    std::printf("under Xvfb at %s: no wave began\n", Size.c_str());
    return false;
  }
  const TReading &Menu = Scenes->Menu, &Play = Scenes->Play;
  Report(Out, "menu", Size, Menu);
  Report(Out, "play", Size, Play);
  // The worse of the two scenes, against the 66.7 a second of the 15 ms tick.
  Out.push_back({"paints_per_s_" + Size, std::min(Menu.PaintsPerS, Play.PaintsPerS)});
  Out.push_back({"ticks_per_s_" + Size, std::min(Menu.TicksPerS, Play.TicksPerS)});
  return true;
}

// The game in the window it opens on a 1920 x 1080 screen (--windowed): the 1920 x 1080
// frame shrunk into 1536 x 864, every changed rectangle filtered. The menu, then play from
// ten seconds after the click that starts a game, one shot a second into the sky.
bool MeasureWindow(TFigures& Out) {
  const std::string Size = "window_1536x864";
  e2e::Session Game(e2e::SessionOptions{.Width = 1920,
                                        .Height = 1080,
                                        .AudioDriver = "dummy",
                                        .Env = {"WISPVIRE_PACE=1"},
                                        .GameArgs = {"--windowed"}});
  Game.LaunchGame();
  if (!WaitForPaints(Game, Size)) return false;
  const e2e::Box Shown{192, 108, 1536, 864};
  Game.MoveTo(Shown.X + Shown.W - 24, Shown.Y + Shown.H - 24);
  Report(Out, "menu", Size, Measure(Game, Game.ServerPid(), -1, [](int) {}));
  Game.Click(kLeftButton);
  std::this_thread::sleep_for(Ms(10000));
  Report(Out, "play", Size, Measure(Game, Game.ServerPid(), -1, [&](int Step) {
           Game.MoveTo(Shown.X + 150 + Step * 97 % 700, Shown.Y + 50 + Step * 53 % 250);
           Game.Click(kLeftButton);
         }));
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

// A fresh Wine prefix, whose wineserver is ended before the folder goes.
class TWinePrefix {
 public:
  TWinePrefix() = default;
  ~TWinePrefix() { EndAll(); }
  TWinePrefix(const TWinePrefix&) = delete;
  TWinePrefix& operator=(const TWinePrefix&) = delete;
  const std::string& Path() const { return Folder_.Path(); }
  // Ends every process of the prefix, its wineserver last.
  void EndAll() const {
    const std::string Kill =
        "WINEPREFIX='" + Folder_.Path() + "' " WV_BENCH_WINESERVER " -k 2>/dev/null";
    if (std::system(Kill.c_str()) != 0) {
      // No server left to end.
    }
  }

 private:
  e2e::Scratch Folder_;
};

// The wineserver of the prefix at Prefix, found by its name and its environment; -1 when
// there is none.
pid_t WineServerPid(const std::string& Prefix) {
  const std::string Wanted = "WINEPREFIX=" + Prefix;
  for (const auto& Entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream Comm(Entry.path() / "comm");
    std::string Name;
    // wineserver64 here, started by the wineserver script.
    if (!std::getline(Comm, Name) || !Name.starts_with("wineserver")) continue;
    std::ifstream Environ(Entry.path() / "environ", std::ios::binary);
    for (std::string Var; std::getline(Environ, Var, '\0');) {
      if (Var == Wanted) return pid_t(std::stoi(Entry.path().filename().string()));
    }
  }
  return -1;
}

// One paint's areas, as the Windows floor reads them: "left top right bottom" each.
std::string AreasLine(const std::vector<TRect>& Areas) {
  std::string Line;
  for (const TRect& A : Areas) {
    Line += std::to_string(A.Left) + ' ' + std::to_string(A.Top) + ' ' + std::to_string(A.Right) +
            ' ' + std::to_string(A.Bottom) + ' ';
  }
  return Line;
}

struct TAreaFiles {
  std::string Menu;
  std::string Play;
};

// The areas the game's screen is sent over ten seconds of the menu and of play at
// 1920 x 1080, written to Folder one paint a line: the game's own code in the headless
// backend, driven as MeasureMenuAndPlay drives the real one (the menu with the mouse in a
// corner; play from the first wave on, a shot a second into the sky).
TAreaFiles RecordAreas(const std::string& Folder) {
  constexpr int kW = 1920, kH = 1080, kPaints = 667, kPaintsPerSecond = 67;
  TAreaFiles Files{Folder + "/menu.areas", Folder + "/play.areas"};
  platform::THeadlessApp App(kW, kH);
  App.CreateForm(wv::DuckForm);
  const e2e::Layout Where(kW, kH);
  const auto Record = [&](const std::string& Path, const std::function<void(int)>& Act) {
    std::ofstream Out(Path);
    for (int I = 0; I < kPaints && wv::DuckForm != nullptr; ++I) {
      if (I % kPaintsPerSecond == kPaintsPerSecond - 1) Act(I / kPaintsPerSecond);
      App.Tick();
      Out << AreasLine(platform::AreasToShow(App.Form()->PaintedAreas(), kW, kH, false)) << '\n';
    }
  };
  App.MouseMove(Where.R - 24, Where.B - 24);
  App.Tick(kPaintsPerSecond);
  Record(Files.Menu, [](int) {});
  App.MouseDown(platform::TShiftState{.Left = true});
  for (int I = 0; I < 3000 && wv::DuckForm != nullptr && wv::DuckForm->State != wv::gsShooting; ++I)
    App.Tick();
  Record(Files.Play, [&](int Step) {
    App.MouseMove(Where.R / 5 + Step * 97 % (Where.R / 2), 60 + Step * 53 % (Where.B / 3));
    App.MouseDown(platform::TShiftState{.Left = true});
  });
  return Files;
}

// Waits until the screen is more than half not black, as a frame over it makes it; false
// when it is not within Timeout.
bool WaitUntilLit(e2e::Session& Session, Ms Timeout) {
  const auto Lit = [](const e2e::Image& S) {
    return e2e::CountIf(S, e2e::Box{0, 0, S.Width, S.Height}, [](uint32_t P) { return P != 0; }) >
           S.Width * S.Height / 2;
  };
  bool Shown = false;
  Session.GrabUntil(Lit, Timeout, &Shown);
  return Shown;
}

// A process's share of a core, with the wineserver's and the X server's beside it.
struct TWineReading {
  double Process = 0;
  double WineServer = 0;
  double XServer = 0;
  double Total() const { return Process + WineServer + XServer; }
};

struct TWineRound {
  TWineReading Game[2];   // menu, play
  TWineReading Floor[2];  // the bare program with the menu's areas, then play's
};

// Starts Program (an .exe) under Wine with Args, as the Wine tests start the game, and waits
// for its first picture; the prefix's wineserver, or -1 when nothing was shown.
pid_t StartUnderWine(e2e::Session& Session, const TWinePrefix& Prefix, const std::string& Program,
                     std::vector<std::string> Args) {
  Args.insert(Args.begin(), {"WV_WINE_GAME=" + Program, WV_BENCH_WINE_LAUNCHER});
  Session.SetGameArgs(Args);
  Session.LaunchProgram("/usr/bin/env");
  if (!WaitUntilLit(Session, Ms(120000))) return -1;
  return WineServerPid(Prefix.Path());
}

void EndUnderWine(e2e::Session& Session, const TWinePrefix& Prefix) {
  Prefix.EndAll();
  Session.WaitGameExit(Ms(10000));
  // The sound server of wine-game.sh goes within half a second of the game.
  std::this_thread::sleep_for(Ms(1000));
}

TWineReading ToWine(const TReading& R) {
  return TWineReading{R.GameCpu, R.ServerCpu, R.OtherCpu};
}

// "low-high" of V times Scale.
std::string Range(const std::vector<double>& V, double Scale, int Digits) {
  const auto [Low, High] = std::minmax_element(V.begin(), V.end());
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.*f-%.*f", Digits, *Low * Scale, Digits, *High * Scale);
  return Text;
}

// The Windows build in a fresh Wine prefix on an Xvfb at 1920 x 1080, started as the Wine
// tests start it: from the launch to the first screen more than half not black, then the
// menu and play as the Linux binary's, with Wine's wineserver and the X server beside the
// game's process. Interleaved with it in the same prefix and X server, the bare Win32
// program presenting the same areas (Floor): the game's share against it, rounds apart.
void MeasureUnderWine(TFigures& Out, const std::string& Exe, const std::string& Floor) {
  constexpr int kRounds = 3;
  const TWinePrefix Prefix;
  e2e::Session Game(
      e2e::SessionOptions{.Width = 1920,
                          .Height = 1080,
                          .AudioDriver = "dummy",
                          .WorkDir = std::filesystem::path(Exe).parent_path().string(),
                          .Env = {"WINEPREFIX=" + Prefix.Path(), "WISPVIRE_PACE=1"}});
  const TAreaFiles Areas = RecordAreas(Prefix.Path());
  std::vector<TWineRound> Rounds;
  for (int Round = 0; Round < kRounds; ++Round) {
    TWineRound This;
    pid_t Server = StartUnderWine(Game, Prefix, Exe, {});
    if (Server < 0) {
      std::printf("under Wine: the game showed nothing\n");
      return;
    }
    if (Round == 0) {
      const double StartUpMs =
          std::chrono::duration<double, std::milli>(Clock::now() - Game.LaunchedAt()).count();
      std::printf("start-up to the menu under Wine (fresh prefix): %.0f ms\n", StartUpMs);
      Out.push_back({"win_startup_ms", StartUpMs});
    }
    // The game's window settles before the menu is measured, as the Linux binary's.
    std::this_thread::sleep_for(Ms(1000));
    const std::optional<TScenes> Scenes = MeasureMenuAndPlay(Game, Server, Game.ServerPid());
    EndUnderWine(Game, Prefix);
    if (!Scenes) {
      std::printf("under Wine at 1920x1080: no wave began\n");
      return;
    }
    This.Game[0] = ToWine(Scenes->Menu);
    This.Game[1] = ToWine(Scenes->Play);
    for (int Scene = 0; Scene < 2; ++Scene) {
      const std::string& File = Scene == 0 ? Areas.Menu : Areas.Play;
      Server = StartUnderWine(Game, Prefix, Floor, {"Z:" + File});
      if (Server < 0) {
        std::printf("under Wine: the bare program showed nothing\n%s", Game.GameStderr().c_str());
        return;
      }
      std::this_thread::sleep_for(Ms(1000));
      This.Floor[Scene] = ToWine(Measure(Game, Server, Game.ServerPid(), [](int) {}));
      EndUnderWine(Game, Prefix);
    }
    for (int Scene = 0; Scene < 2; ++Scene) {
      const TWineReading &G = This.Game[Scene], &F = This.Floor[Scene];
      std::printf(
          "under Wine, %s at 1920x1080, round %d: game %.1f %% of a core (wineserver %.1f %%, "
          "X server %.1f %%), bare Win32 program %.1f %% (%.1f %%, %.1f %%): %.2fx\n",
          Scene == 0 ? "menu" : "play", Round + 1, 100 * G.Process, 100 * G.WineServer,
          100 * G.XServer, 100 * F.Process, 100 * F.WineServer, 100 * F.XServer,
          G.Total() / F.Total());
    }
    Rounds.push_back(This);
  }
  for (int Scene = 0; Scene < 2; ++Scene) {
    const std::string Name = Scene == 0 ? "menu" : "play";
    std::vector<double> Process, Server, Total, FloorProcess, FloorTotal, Ratio;
    for (const TWineRound& R : Rounds) {
      Process.push_back(R.Game[Scene].Process);
      Server.push_back(R.Game[Scene].WineServer);
      Total.push_back(R.Game[Scene].Total());
      FloorProcess.push_back(R.Floor[Scene].Process);
      FloorTotal.push_back(R.Floor[Scene].Total());
      Ratio.push_back(R.Game[Scene].Total() / R.Floor[Scene].Total());
    }
    std::printf(
        "under Wine, %s at 1920x1080 (medians of %d rounds, ranges): game %.1f %% (%s), with "
        "wineserver and X server %.1f %% (%s); bare Win32 program %.1f %% (%s), with both "
        "%.1f %% (%s); game against it %.2fx (%s)\n",
        Name.c_str(), kRounds, 100 * Median(Process), Range(Process, 100, 1).c_str(),
        100 * Median(Total), Range(Total, 100, 1).c_str(), 100 * Median(FloorProcess),
        Range(FloorProcess, 100, 1).c_str(), 100 * Median(FloorTotal),
        Range(FloorTotal, 100, 1).c_str(), Median(Ratio), Range(Ratio, 1, 2).c_str());
    Out.push_back({"win_cpu_" + Name + "_1920x1080", 100 * Median(Process)});
    Out.push_back({"win_wineserver_cpu_" + Name + "_1920x1080", 100 * Median(Server)});
    Out.push_back({"win_floor_cpu_" + Name + "_1920x1080", 100 * Median(FloorProcess)});
    Out.push_back({"win_cpu_" + Name + "_vs_floor", Median(Ratio)});
  }
}

}  // namespace

TFigures MeasureUnderXvfb(const std::string& BareSdlProgram) {
  TFigures Out;
  try {
    MeasureStartUp(Out, BareSdlProgram);
    MeasureSize(Out, 1920, 1080, 1);
    MeasureSize(Out, 3840, 2160, 2);
    MeasureWindow(Out);
  } catch (const std::exception& Error) {
    std::printf("under Xvfb: %s\n", Error.what());
  }
  for (const auto& Figure : MeasureWindowsUnderWine()) Out.push_back(Figure);
  return Out;
}

TFigures MeasureWindowsUnderWine() {
  TFigures Out;
  const char* Own = std::getenv("WV_BENCH_WIN_EXE");
  const std::string Exe = Own != nullptr && *Own != 0 ? Own : WV_BENCH_WIN_EXE;
  const char* OwnFloor = std::getenv("WV_BENCH_WIN_FLOOR");
  const std::string Floor = OwnFloor != nullptr && *OwnFloor != 0 ? OwnFloor : WV_BENCH_WIN_FLOOR;
  if (!std::filesystem::exists(Exe) || !std::filesystem::exists(Floor)) {
    std::printf("Windows figures skipped: no build-win\n");
    return Out;
  }
  try {
    MeasureUnderWine(Out, Exe, Floor);
  } catch (const std::exception& Error) {
    std::printf("under Wine: %s\n", Error.what());
  }
  return Out;
}

}  // namespace bench
