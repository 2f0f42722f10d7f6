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
  double ServerCpu = 0;  // the other process's: the X server, or Wine's wineserver
  double PaintsPerS = 0;
  double TicksPerS = 0;
};

// Over kWindow, while Act runs about every second; Server is the other process measured.
// Timed by the game's pace lines, or by the clock when it prints none.
TReading Measure(const e2e::Session& Game, pid_t Server, const std::function<void(int)>& Act) {
  const bool Paced = LastPace(Game).Ns != 0;
  const TPace P0 = Paced ? NextPace(Game) : TPace{};
  const auto T0 = Clock::now();
  const double G0 = CpuSeconds(Game.GamePid()), S0 = CpuSeconds(Server);
  const auto End = T0 + kWindow;
  for (int Step = 0; Clock::now() + Ms(1000) < End; ++Step) {
    std::this_thread::sleep_for(Ms(1000));
    Act(Step);
  }
  std::this_thread::sleep_until(End - Ms(500));
  const TPace P1 = Paced ? NextPace(Game) : TPace{};
  const auto T1 = Clock::now();
  const double G1 = CpuSeconds(Game.GamePid()), S1 = CpuSeconds(Server);
  const double Seconds =
      Paced ? double(P1.Ns - P0.Ns) / 1e9 : std::chrono::duration<double>(T1 - T0).count();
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

struct TScenes {
  TReading Menu;
  TReading Play;
};

// The menu the game shows, then a game started with the left button and measured from its
// first wave on, one shot a second into the sky while shells are left. Server is the other
// process measured; nothing when no wave began.
std::optional<TScenes> MeasureMenuAndPlay(e2e::Session& Game, pid_t Server) {
  const e2e::Layout Where(Game.Width(), Game.Height());
  Game.MoveTo(Where.R - 24, Where.B - 24);
  TScenes Out;
  Out.Menu = Measure(Game, Server, [](int) {});

  Game.Click(kLeftButton);
  const e2e::Image Shell = e2e::LoadBmp("Balle.bmp");
  bool Wave = false;
  Game.GrabUntil([&](const e2e::Image& S) { return e2e::ShellsShown(S, Where, Shell) == 3; },
                 Ms(30000), &Wave);
  if (!Wave) return std::nullopt;
  Out.Play = Measure(Game, Server, [&](int Step) {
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
  Report(Out, "menu", Size, Measure(Game, Game.ServerPid(), [](int) {}));
  Game.Click(kLeftButton);
  std::this_thread::sleep_for(Ms(10000));
  Report(Out, "play", Size, Measure(Game, Game.ServerPid(), [&](int Step) {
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
  ~TWinePrefix() {
    const std::string Kill =
        "WINEPREFIX='" + Folder_.Path() + "' " WV_BENCH_WINESERVER " -k 2>/dev/null";
    if (std::system(Kill.c_str()) != 0) {
      // No server left to end.
    }
  }
  TWinePrefix(const TWinePrefix&) = delete;
  TWinePrefix& operator=(const TWinePrefix&) = delete;
  const std::string& Path() const { return Folder_.Path(); }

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

// The Windows build in a fresh Wine prefix on an Xvfb at 1920 x 1080, started as the Wine
// tests start it: from the launch to the first screen more than half not black, then the
// menu and play as the Linux binary's, with Wine's wineserver beside the game's process.
void MeasureUnderWine(TFigures& Out, const std::string& Exe) {
  const TWinePrefix Prefix;
  e2e::Session Game(e2e::SessionOptions{
      .Width = 1920,
      .Height = 1080,
      .AudioDriver = "dummy",
      .WorkDir = std::filesystem::path(Exe).parent_path().string(),
      .Env = {"WINEPREFIX=" + Prefix.Path(), "WV_WINE_GAME=" + Exe, "WISPVIRE_PACE=1"}});
  Game.LaunchProgram(WV_BENCH_WINE_LAUNCHER);
  const auto Lit = [](const e2e::Image& S) {
    return e2e::CountIf(S, e2e::Box{0, 0, S.Width, S.Height}, [](uint32_t P) { return P != 0; }) >
           S.Width * S.Height / 2;
  };
  bool Shown = false;
  Game.GrabUntil(Lit, Ms(120000), &Shown);
  const double StartUpMs =
      std::chrono::duration<double, std::milli>(Clock::now() - Game.LaunchedAt()).count();
  const pid_t Server = WineServerPid(Prefix.Path());
  if (!Shown || Server < 0) {
    std::printf("under Wine: %s\n", Shown ? "no wineserver found" : "the game showed nothing");
    return;
  }
  std::printf("start-up to the menu under Wine (fresh prefix): %.0f ms\n", StartUpMs);
  Out.push_back({"win_startup_ms", StartUpMs});
  // The game's window settles before the menu is measured, as the Linux binary's.
  std::this_thread::sleep_for(Ms(1000));
  const std::optional<TScenes> Scenes = MeasureMenuAndPlay(Game, Server);
  if (!Scenes) {
    std::printf("under Wine at 1920x1080: no wave began\n");
    return;
  }
  for (const auto& [Scene, R] : {std::pair{"menu", Scenes->Menu}, {"play", Scenes->Play}}) {
    std::printf("under Wine, %s at 1920x1080: game %.1f %% of a core, wineserver %.1f %%\n", Scene,
                100 * R.GameCpu, 100 * R.ServerCpu);
    Out.push_back({std::string("win_cpu_") + Scene + "_1920x1080", 100 * R.GameCpu});
    Out.push_back({std::string("win_wineserver_cpu_") + Scene + "_1920x1080", 100 * R.ServerCpu});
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
  const char* Own = std::getenv("WV_BENCH_WIN_EXE");
  const std::string Exe = Own != nullptr && *Own != 0 ? Own : WV_BENCH_WIN_EXE;
  if (!std::filesystem::exists(Exe)) {
    std::printf("Windows figures skipped: no build-win\n");
    return Out;
  }
  try {
    MeasureUnderWine(Out, Exe);
  } catch (const std::exception& Error) {
    std::printf("under Wine: %s\n", Error.what());
  }
  return Out;
}

}  // namespace bench
