// The Windows game under Wine, played as a player would: the .exe in a Wine prefix of its
// own on an Xvfb of its own, the mouse and keyboard through XTest, the screen through
// screenshots. Wine stands in for Windows; the harness is the Linux end-to-end tests'.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include "Harness.h"
#include "Scene.h"
#include "testkit/Mp3Tags.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kLeftButton = 1;
// Wine starts its prefix and services before the game: the first frame takes seconds.
constexpr Ms kStartUp{60000};

// Dir/MEDIA: the game's media, linked, with the picture Broken replaced by bytes no reader
// accepts.
void MediaWithBrokenPicture(const std::string& Dir, const std::string& Broken) {
  const fs::path Media = fs::path(e2e::GamePath()).parent_path() / "MEDIA";
  fs::create_directories(fs::path(Dir) / "MEDIA" / "GFX");
  fs::create_directory_symlink(Media / "SND", fs::path(Dir) / "MEDIA" / "SND");
  for (const auto& Entry : fs::directory_iterator(Media / "GFX")) {
    const fs::path To = fs::path(Dir) / "MEDIA" / "GFX" / Entry.path().filename();
    if (Entry.path().filename() == Broken) {
      std::ofstream(To, std::ios::binary) << "BM not a picture";
    } else {
      fs::create_symlink(Entry.path(), To);
    }
  }
}

class Wine : public ::testing::Test {
 protected:
  // The game in WorkDir (empty: beside the .exe), in a fresh Wine prefix, with Env
  // (NAME=value) over the session's.
  void Launch(const std::string& WorkDir = "", const std::vector<std::string>& Env = {},
              SessionOptions Options = {}) {
    Options.WorkDir = WorkDir;
    Options.Env = {"WINEPREFIX=" + Prefix.Path(), "WV_WINE_GAME=" + Exe};
    for (const std::string& Own : Env) {
      if (!Own.empty()) Options.Env.push_back(Own);
    }
    Game = std::make_unique<Session>(Options);
    Where = std::make_unique<Layout>(Game->Width(), Game->Height());
    Game->LaunchProgram(WV_WINE_LAUNCHER);
  }

  void TearDown() override {
    if (!Last.Empty() && Game) {
      Game->SaveArtifact(Last, std::string("wine-") +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    Game.reset();
    EndWineServer();  // before the prefix's folder goes
  }

  // Ends the prefix's Wine server and the programs it keeps, as a restart of the computer
  // would: a next launch starts them afresh.
  void EndWineServer() const {
    const std::string Kill = "WINEPREFIX='" + Prefix.Path() + "' " WV_WINESERVER " -k 2>/dev/null";
    if (std::system(Kill.c_str()) != 0) {
      // No server left to end.
    }
  }

  bool IsMenu(const Image& Shot) const { return e2e::IsMenu(Shot, *Where); }
  bool IsPlayfield(const Image& Shot) const {
    const Box SkyTop{0, 0, Where->R, 20};
    const Box Bar = Where->Bar();
    return Share(CountIf(Shot, SkyTop, SkyBlue), SkyTop) > 0.9 &&
           Share(CountIf(Shot, Where->Grass(), GrassGreen), Where->Grass()) > 0.5 &&
           MatchSprite(Shot, BarPicture, Bar.X, Bar.Y) > 0.6;
  }
  int Shells(const Image& Shot) const { return ShellsShown(Shot, *Where, ShellPicture); }

  Image WaitForMenu(Ms Timeout, bool* Seen) {
    return Game->GrabUntil([this](const Image& S) { return IsMenu(S); }, Timeout, Seen);
  }
  Image WaitForShells(int Count, Ms Timeout, bool* Seen) {
    return Game->GrabUntil([&](const Image& S) { return Shells(S) == Count; }, Timeout, Seen);
  }

  // From the menu into a one-duck game; the cursor waits over the ground, out of the sky.
  Image StartGame() {
    bool Menu = false, Field = false;
    WaitForMenu(kStartUp, &Menu);
    EXPECT_TRUE(Menu) << "no menu";
    ParkCursor();
    std::this_thread::sleep_for(Ms(500));
    Game->Click(kLeftButton);
    Image Shot =
        Game->GrabUntil([this](const Image& S) { return IsPlayfield(S); }, Ms(5000), &Field);
    EXPECT_TRUE(Field) << "no playfield after the click";
    return Shot;
  }

  void ParkCursor() { Aim(Where->R - 24, Where->B - 24); }
  void Aim(int X, int Y) {
    CursorX = X;
    CursorY = Y;
    Game->MoveTo(X, Y);
  }

  std::vector<Blob> Ducks(const Image& Shot, const Image& Sky, const Box& Flash) const {
    const Box S = Where->Sign();
    const std::vector<Box> Ignore = {Box{S.X - 4, S.Y - 4, S.W + 8, S.H + 8},
                                     Box{CursorX - 12, CursorY - 12, 40, 40}, Flash};
    std::vector<Blob> Found = FindBlobs(Shot, Sky, Where->Sky(), Ignore);
    std::erase_if(Found, [](const Blob& B) { return B.Pixels < 250; });
    return Found;
  }

  // Shoots at the wave's duck, leading it by its speed, until it falls or the shells run
  // out; true when the kill marker shows.
  bool ShootAtTheDuck(const Image& Sky) {
    const Box Marker = Where->KillMarker(1);
    auto Killed = [&](const Image& S) {
      return MatchSprite(S, KillPicture, Marker.X, Marker.Y) > 0.7;
    };
    Box Flash{-100, -100, 0, 0};
    for (;;) {
      const auto T1 = Clock::now();
      const Image Now = Game->Grab();
      if (Killed(Now)) {
        Last = Now;
        return true;
      }
      if (Shells(Now) == 0) break;
      const std::vector<Blob> First = Ducks(Now, Sky, Flash);
      std::this_thread::sleep_for(Ms(40));
      const auto T2 = Clock::now();
      const std::vector<Blob> Then = Ducks(Game->Grab(), Sky, Flash);
      if (First.empty() || Then.empty()) continue;
      const double Elapsed = std::chrono::duration<double, std::milli>(T2 - T1).count();
      const double Vx = (Then.front().CenterX - First.front().CenterX) / Elapsed;
      const double Vy = (Then.front().CenterY - First.front().CenterY) / Elapsed;
      if (std::hypot(Vx, Vy) > 1.5) continue;  // two different things
      const double Lead = std::chrono::duration<double, std::milli>(Clock::now() - T2).count() + 25;
      const int X = std::clamp(int(Then.front().CenterX + Vx * Lead) - 8, 0, Where->R - 1);
      const int Y = std::clamp(int(Then.front().CenterY + Vy * Lead) - 8, 0, Where->B - 1);
      Aim(X, Y);
      Game->Click(kLeftButton);
      Flash = Box{X - 12, Y - 12, 72, 72};
      std::this_thread::sleep_for(Ms(350));
    }
    ParkCursor();
    bool Ended = false;
    Last = Game->GrabUntil([&](const Image& S) { return Killed(S) || Shells(S) == 3; }, Ms(15000),
                           &Ended);
    return Killed(Last);
  }

  bool IsBox(const Session::Window& W) const {
    return W.Title == "Wispvire" && W.Area.W < Where->R;
  }

  // Sessions whose windows a window manager manages, as on a player's desktop.
  static SessionOptions Managed() {
    SessionOptions Options;
    Options.WindowManager = true;
    return Options;
  }

  // Whether the game is heard, or silent, over the next second; the first after what the
  // sound card already held has played out.
  bool Heard() const { return NextLoudness(*Game, Ms(1000)).value_or(0.0) > 100.0; }
  bool Silent() const {
    std::this_thread::sleep_for(Ms(500));
    return NextLoudness(*Game, Ms(1000)) == std::optional<double>(0.0);
  }

  // Kills the PulseAudio server wine-game.sh started for this prefix; false when there is none.
  bool KillSoundServer() const {
    for (const auto& Entry : fs::directory_iterator("/proc")) {
      std::ifstream In(Entry.path() / "cmdline", std::ios::binary);
      const std::string Line{std::istreambuf_iterator<char>(In), {}};
      if (Line.starts_with("pulseaudio") && Line.find(Prefix.Path()) != std::string::npos)
        return ::kill(pid_t(std::stoi(Entry.path().filename().string())), SIGKILL) == 0;
    }
    return false;
  }

  const Scratch Prefix;
  std::string Exe = e2e::GamePath();  // the program Launch starts
  std::unique_ptr<Session> Game;
  std::unique_ptr<Layout> Where;
  Image Last;
  Image BarPicture = LoadBmp("Barre.bmp");
  Image ShellPicture = LoadBmp("Balle.bmp");
  Image KillPicture = LoadBmp("LittleDuck.bmp");
  int CursorX = 0;
  int CursorY = 0;
};

// The screens the menu is checked on: the tests' usual one, and one that holds the design
// size twice, where each of the game's pixels is a 2 x 2 block.
struct Screen {
  int Width;
  int Height;
  int Scale;
};

void PrintTo(const Screen& S, std::ostream* Out) {
  *Out << S.Width << "x" << S.Height;
}

class WineScreen : public Wine, public ::testing::WithParamInterface<Screen> {};

TEST_P(WineScreen, TheMenuShowsAndItsTuneIsHeard) {
  SessionOptions Options;
  Options.Width = GetParam().Width;
  Options.Height = GetParam().Height;
  Options.Scale = GetParam().Scale;
  Launch("", {}, Options);
  bool Menu = false;
  Last = WaitForMenu(kStartUp, &Menu);
  EXPECT_TRUE(Menu) << "no menu on the screen";
  EXPECT_GT(CountIf(Last, Box{0, 0, Last.Width, Last.Height}, [](uint32_t P) { return P != 0; }),
            Last.Width * Last.Height / 2)
      << "the screen is mostly black";
  EXPECT_EQ(MixedBlocks(Game->GrabScreen(), GetParam().Scale), 0)
      << "the game's pixels are not whole blocks of the screen";
  const size_t Before = Game->AudioFrames();
  std::this_thread::sleep_for(Ms(1000));
  const std::vector<int16_t> Heard = Game->AudioSamples();
  EXPECT_GT(Heard.size() / 2, Before) << "the sound card is not fed";
  EXPECT_GT(Rms(Heard, Before, Heard.size() / 2 - Before), 100.0) << "the menu tune is silent";
}

INSTANTIATE_TEST_SUITE_P(Screens, WineScreen,
                         ::testing::Values(Screen{1024, 768, 1}, Screen{3840, 2160, 2}),
                         [](const ::testing::TestParamInfo<Screen>& Info) {
                           return std::to_string(Info.param.Width) + "x" +
                                  std::to_string(Info.param.Height);
                         });

// A 13-inch laptop's 2560 x 1600 with the desktop at 200 % (Wine's DPI at 192): the menu
// and a round are the 1280 x 800 screen's frames, each pixel a 2 x 2 block.
TEST_F(Wine, AtTwiceTheDpiTheGameShowsThe1280x800FramesInTwoByTwoBlocks) {
  SessionOptions Options;
  Options.Width = 1280;
  Options.Height = 800;
  Launch("", {}, Options);
  bool Menu = false;
  const Image ReferenceMenu = WaitForMenu(kStartUp, &Menu);
  ASSERT_TRUE(Menu) << "no menu at 1280 x 800";
  const Image ReferenceField = StartGame();
  Game.reset();
  EndWineServer();

  Options.Width = 2560;
  Options.Height = 1600;
  Options.Scale = 2;
  Launch("", {"WV_WINE_DPI=192"}, Options);
  WaitForMenu(kStartUp, &Menu);
  ASSERT_TRUE(Menu) << "no menu at 2560 x 1600";
  Last = Game->GrabScreen();
  EXPECT_EQ(DiffersFromScaled(Last, ReferenceMenu, 2, Where->StillInMenu()), "") << "menu";
  StartGame();
  Last = Game->GrabScreen();
  EXPECT_EQ(DiffersFromScaled(Last, ReferenceField, 2, Where->StillInField()), "") << "a round";
}

TEST_F(Wine, ALeftClickStartsAOneDuckGameAndADuckIsShotDown) {
  Launch();
  const Image RoundStart = StartGame();
  const Image ScoreBefore = Crop(RoundStart, Where->ScoreDigits());
  // A fixed budget: five waves of three shots. A game that plays hits within it.
  bool Down = false;
  Image Sky;
  for (int Wave = 0; Wave < 5 && !Down; ++Wave) {
    bool Started = false;
    ParkCursor();
    const Image WaveStart = WaitForShells(3, Ms(25000), &Started);
    ASSERT_TRUE(Started) << "wave " << Wave + 1 << " never started";
    if (Sky.Empty()) {
      Sky = RoundStart;
      const Box S = Where->Sign();
      Patch(Sky, WaveStart, Box{S.X - 4, S.Y - 4, S.W + 8, S.H + 8});
    }
    Down = ShootAtTheDuck(Sky);
  }
  ASSERT_TRUE(Down) << "no duck shot down in five waves";
  // The score counts the kill: a digit more, some five pixels of ink at the least.
  auto ScoreChanged = [&](const Image& S) {
    return CountDifferent(Crop(S, Where->ScoreDigits()), ScoreBefore,
                          Box{0, 0, ScoreBefore.Width, ScoreBefore.Height}) > 5;
  };
  bool Scored = false;
  Last = Game->GrabUntil(ScoreChanged, Ms(5000), &Scored);
  EXPECT_TRUE(Scored) << "the score did not change";
}

// M silences the game; the mute is kept in the user's application data for the next run.
TEST_F(Wine, MuteSilencesTheGameAndIsKeptForTheNextRun) {
  Launch();
  bool Menu = false;
  Last = WaitForMenu(kStartUp, &Menu);
  ASSERT_TRUE(Menu) << "no menu";
  EXPECT_GT(NextLoudness(*Game, Ms(1000)).value_or(0.0), 100.0) << "the menu tune is silent";
  Game->Key(XK_m);
  std::this_thread::sleep_for(Ms(500));  // what the sound card already holds
  EXPECT_EQ(NextLoudness(*Game, Ms(1000)), std::optional<double>(0.0)) << "still heard after M";
  Game->Key(XK_Escape);
  ASSERT_EQ(Game->WaitGameExit(Ms(10000)), 0);
  EndWineServer();

  Game->LaunchProgram(WV_WINE_LAUNCHER);
  Last = WaitForMenu(kStartUp, &Menu);
  ASSERT_TRUE(Menu) << "no menu the second time";
  std::this_thread::sleep_for(Ms(500));
  EXPECT_EQ(NextLoudness(*Game, Ms(1000)), std::optional<double>(0.0)) << "the mute was not kept";
  Game->Key(XK_m);
  std::this_thread::sleep_for(Ms(500));
  EXPECT_GT(NextLoudness(*Game, Ms(1000)).value_or(0.0), 100.0) << "not heard after unmuting";
}

TEST_F(Wine, EscapeLeavesTheGameThenTheProgramWithExitCodeZero) {
  Launch();
  StartGame();
  Aim(Where->R / 2, Where->B / 3);
  std::this_thread::sleep_for(Ms(300));
  // Wine grabs the pointer for a window over the whole screen by itself: the grab says
  // nothing about the game's ClipCursor here, the cursor's pixels do about its ShowCursor.
  const std::optional<bool> CursorShown = Game->SystemCursorVisible();
  if (CursorShown.has_value()) {
    EXPECT_FALSE(*CursorShown) << "the system cursor shows in play";
  }
  Game->Key(XK_Escape);
  bool Menu = false;
  Last = WaitForMenu(Ms(3000), &Menu);
  EXPECT_TRUE(Menu) << "Esc did not return to the menu";
  Game->Key(XK_Escape);
  const std::optional<int> Code = Game->WaitGameExit(Ms(5000));
  ASSERT_TRUE(Code.has_value()) << "still running after Esc in the menu";
  EXPECT_EQ(*Code, 0);
}

TEST_F(Wine, ABrokenPictureShowsOneBoxAndTheGameGoesOn) {
  const Scratch Dir;
  MediaWithBrokenPicture(Dir.Path(), "Explosion1.bmp");
  Launch(Dir.Path());
  StartGame();
  bool Wave = false;
  WaitForShells(3, Ms(25000), &Wave);
  ASSERT_TRUE(Wave) << "no wave";
  Aim(Where->R / 2, Where->B / 3);
  Game->Click(kLeftButton);  // the shot's explosion cannot be read
  const auto Box =
      Game->WaitForWindow([this](const Session::Window& W) { return IsBox(W); }, Ms(10000));
  Last = Game->Grab();
  ASSERT_TRUE(Box.has_value()) << "no box for the broken picture";
  // Keys go to the box, which has the focus; Return presses its one button.
  Game->MoveTo(Box->Area.X + Box->Area.W / 2, Box->Area.Y + Box->Area.H / 2);
  Game->Key(XK_Return);
  const auto Closed = Clock::now() + Ms(5000);
  while (Game->WaitForWindow([this](const Session::Window& W) { return IsBox(W); }, Ms(0)) &&
         Clock::now() < Closed) {
  }
  ASSERT_FALSE(Game->WaitForWindow([this](const Session::Window& W) { return IsBox(W); }, Ms(0)))
      << "Return did not close the box";
  bool Goes = false;
  Last = WaitForShells(2, Ms(5000), &Goes);
  EXPECT_TRUE(Goes) << "the shot was not used up once the box closed";
  // The same file is not shown again, and play goes on.
  Aim(Where->R / 2, Where->B / 3);
  Game->Click(kLeftButton);
  Last = WaitForShells(1, Ms(5000), &Goes);
  EXPECT_TRUE(Goes) << "the second shot was not used up";
  EXPECT_FALSE(Game->WaitForWindow([this](const Session::Window& W) { return IsBox(W); }, Ms(1000)))
      << "a second box for the same file";
}

// Started from a shortcut or a console elsewhere, the game reads the media beside its .exe.
TEST_F(Wine, FromAnotherWorkingDirectoryTheMediaBesideTheProgramIsRead) {
  const Scratch Elsewhere;
  Launch(Elsewhere.Path());
  bool Menu = false;
  Last = WaitForMenu(kStartUp, &Menu);
  EXPECT_TRUE(Menu) << "no menu";
  EXPECT_TRUE(Heard()) << "the menu tune is silent";
}

// A cover picture of 8 MiB before the menu tune: the tune still plays.
TEST_F(Wine, TheMenuTuneBehindAnEightMegabyteTagIsHeard) {
  const Scratch Dir;
  MediaWithTaggedSound((fs::path(e2e::GamePath()).parent_path() / "MEDIA").string(), Dir.Path(),
                       "intro.mp3", testkit::Id3v2Tag(3, size_t{8} << 20));
  Launch(Dir.Path());
  bool Menu = false;
  Last = WaitForMenu(kStartUp, &Menu);
  EXPECT_TRUE(Menu) << "no menu";
  EXPECT_TRUE(Heard()) << "the menu tune is silent";
}

// Another window activated through the window manager, as Alt+Tab does, silences the menu's
// tune until the game is active again; minimised, the same until it is restored.
TEST_F(Wine, AwayFromTheMenuItsTuneStopsUntilThePlayerIsBack) {
  Launch("", {}, Managed());
  bool Menu = false;
  Last = WaitForMenu(kStartUp, &Menu);
  ASSERT_TRUE(Menu) << "no menu";
  EXPECT_TRUE(Heard()) << "the menu tune is silent";

  ASSERT_TRUE(Game->FocusElsewhere()) << "the window manager did not activate the other window";
  EXPECT_TRUE(Silent()) << "heard behind another window";
  ASSERT_TRUE(Game->FocusGame()) << "the window manager did not activate the game";
  EXPECT_TRUE(Heard()) << "not heard once back";
  Last = WaitForMenu(Ms(3000), &Menu);
  EXPECT_TRUE(Menu) << "no menu once back";

  ASSERT_TRUE(Game->MinimizeGame()) << "the window manager did not minimise the game";
  EXPECT_TRUE(Silent()) << "heard while minimised";
  ASSERT_TRUE(Game->FocusGame()) << "the window manager did not restore the game";
  EXPECT_TRUE(Heard()) << "not heard once restored";
  Last = WaitForMenu(Ms(3000), &Menu);
  EXPECT_TRUE(Menu) << "no menu once restored";
}

// Alt+Tab away mid-wave: the duck stops where it is, nothing on the screen moves and nothing
// is heard; back, the wave goes on to its end and the next one comes.
TEST_F(Wine, AltTabAwayMidWaveHoldsTheGameUntilThePlayerIsBack) {
  Launch("", {}, Managed());
  const Image RoundStart = StartGame();
  bool Started = false, Up = false;
  const Image WaveStart = WaitForShells(3, Ms(25000), &Started);
  ASSERT_TRUE(Started) << "the wave never started";
  Image Sky = RoundStart;
  const Box S = Where->Sign();
  Patch(Sky, WaveStart, Box{S.X - 4, S.Y - 4, S.W + 8, S.H + 8});
  // One shot into the ground, so that three shells mean the next wave.
  ParkCursor();
  Game->Click(kLeftButton);
  WaitForShells(2, Ms(3000), &Started);
  ASSERT_TRUE(Started) << "the shot was not counted";
  Game->GrabUntil([&](const Image& G) { return !Ducks(G, Sky, Box{}).empty(); }, Ms(10000), &Up);
  ASSERT_TRUE(Up) << "no duck in the sky";

  ASSERT_TRUE(Game->FocusElsewhere()) << "the window manager did not activate the other window";
  std::this_thread::sleep_for(Ms(1000));
  const Image Left = Game->Grab();
  EXPECT_TRUE(Silent()) << "heard behind another window";
  const Image Away = Game->Grab();
  const Box Whole{0, 0, Where->R, Where->B};
  EXPECT_EQ(CountDifferent(Left, Away, Whole), 0) << "something moved while away";

  ASSERT_TRUE(Game->FocusGame()) << "the window manager did not activate the game";
  bool Moved = false;
  Last = Game->GrabUntil([&](const Image& G) { return CountDifferent(G, Away, Whole) > 0; },
                         Ms(3000), &Moved);
  EXPECT_TRUE(Moved) << "the game did not go on";
  const size_t Back = Game->AudioFrames();
  bool Next = false;
  Last = WaitForShells(3, Ms(30000), &Next);
  EXPECT_TRUE(Next) << "the next wave never came";
  const std::vector<int16_t> Since = Game->AudioSamples();
  EXPECT_GT(Rms(Since, Back, Since.size() / 2 - Back), 100.0) << "nothing heard once back";
}

// The sound card goes mid-wave (its server killed, as a card unplugged): the game goes on
// silently, the wave's sounds still end, so the dog leaves and the next wave comes, and Esc
// still ends the program.
TEST_F(Wine, WhenTheSoundCardGoesMidWaveTheGameGoesOn) {
  Launch();
  StartGame();
  bool Started = false;
  WaitForShells(3, Ms(25000), &Started);
  ASSERT_TRUE(Started) << "the wave never started";
  ParkCursor();
  Game->Click(kLeftButton);
  WaitForShells(2, Ms(3000), &Started);
  ASSERT_TRUE(Started) << "the shot was not counted";
  ASSERT_TRUE(KillSoundServer()) << "no sound server of the prefix's own";
  bool Next = false;
  Last = WaitForShells(3, Ms(30000), &Next);
  EXPECT_TRUE(Next) << "the next wave never came";
  Game->Key(XK_Escape);
  bool Menu = false;
  Last = WaitForMenu(Ms(5000), &Menu);
  EXPECT_TRUE(Menu) << "Esc did not return to the menu";
  Game->Key(XK_Escape);
  EXPECT_EQ(Game->WaitGameExit(Ms(10000)), std::optional<int>(0));
}

// On this 1024 x 768 screen with no task bar, the window the game opens: 16:9 at four fifths
// of the width, centred (its client area); the 4:3 frame in it 613 x 460, between black bars.
constexpr Box kDefaultWindow{102, 154, 819, 460};
constexpr Box kFrameInDefaultWindow{103, 0, 613, 460};

// The game in a window on an Openbox desktop, as a player who wants one has it.
class WineWindow : public Wine {
 protected:
  bool WaitForGameWindow(const Box& Area, Ms Timeout = Ms(5000)) const {
    return Game
        ->WaitForWindow(
            [&](const Session::Window& W) {
              return W.Title == "Wispvire" && W.Area.X == Area.X && W.Area.Y == Area.Y &&
                     W.Area.W == Area.W && W.Area.H == Area.H;
            },
            Timeout)
        .has_value();
  }
  // The frame as Window shows it, brought back to the frame's size.
  Image InWindow(const Image& Screen, const Box& Window, const Box& Frame) const {
    return Resized(Screen, Box{Window.X + Frame.X, Window.Y + Frame.Y, Frame.W, Frame.H}, Where->R,
                   Where->B);
  }
  Image InDefaultWindow(const Image& Screen) const {
    return InWindow(Screen, kDefaultWindow, kFrameInDefaultWindow);
  }
  // The default window's strips left and right of the frame are black.
  static bool BarsBlack(const Image& Screen) {
    const Box& W = kDefaultWindow;
    const Box& F = kFrameInDefaultWindow;
    const Box Left{W.X, W.Y, F.X, W.H};
    const Box Right{W.X + F.X + F.W, W.Y, W.W - F.X - F.W, W.H};
    auto Black = [](uint32_t P) { return (P & 0xFFFFFF) == 0; };
    return CountIf(Screen, Left, Black) == Left.W * Left.H &&
           CountIf(Screen, Right, Black) == Right.W * Right.H;
  }
};

// F11 gives a window with the menu fitted between bars and the pointer free, where a click
// starts a game; Alt+Enter gives the whole screen back, the game going on in it.
TEST_F(WineWindow, F11SwitchesBetweenTheWholeScreenAndAFittedWindow) {
  Launch("", {}, Managed());
  bool Menu = false;
  Last = WaitForMenu(kStartUp, &Menu);
  ASSERT_TRUE(Menu) << "no menu";

  Game->Key(XK_F11);
  ASSERT_TRUE(WaitForGameWindow(kDefaultWindow)) << "no window after F11";
  // Until Wine first draws into the resized window, it shows what the whole screen showed
  // there, which can pass for the menu: the window is judged once the bars are drawn too.
  Last = Game->GrabUntil([&](const Image& S) { return IsMenu(InDefaultWindow(S)) && BarsBlack(S); },
                         Ms(5000));
  EXPECT_TRUE(IsMenu(InDefaultWindow(Last))) << "the menu does not fit the window";
  EXPECT_TRUE(BarsBlack(Last)) << "the bars beside the frame are not black";
  EXPECT_FALSE(Game->PointerGrabbed()) << "a window keeps the pointer";
  // The cursor: shown outside the window and on its title bar, hidden over the game.
  const std::pair<Box, std::optional<bool>> Cursors[] = {
      {Box{20, 20, 0, 0}, false},
      {Box{kDefaultWindow.X + 20, kDefaultWindow.Y - 10, 0, 0}, false},
      {Box{kDefaultWindow.X + 400, kDefaultWindow.Y + 300, 0, 0}, true},
  };
  for (const auto& [At, NotThis] : Cursors) {
    Game->MoveTo(At.X, At.Y);
    std::this_thread::sleep_for(Ms(300));
    EXPECT_NE(Game->SystemCursorVisible(), NotThis) << "the cursor at " << At.X << ", " << At.Y;
  }

  // The menu's start, through the window's fit back to the frame.
  Game->MoveTo(kDefaultWindow.X + 400, kDefaultWindow.Y + 440);
  std::this_thread::sleep_for(Ms(300));
  Game->Click(kLeftButton);
  bool Playing = false;
  Last = Game->GrabUntil([&](const Image& S) { return IsPlayfield(InDefaultWindow(S)); }, Ms(5000),
                         &Playing);
  EXPECT_TRUE(Playing) << "a click in the window did not start a game";

  Game->KeyWith(XK_Alt_L, XK_Return);
  ASSERT_TRUE(WaitForGameWindow(Box{0, 0, Where->R, Where->B})) << "not full screen again";
  Last = Game->GrabUntil([&](const Image& S) { return IsPlayfield(S); }, Ms(5000), &Playing);
  EXPECT_TRUE(Playing) << "the playfield does not fill the screen";
}

// --windowed starts in a window; the place and size the player gives it are the next run's,
// and the frame is fitted to each.
TEST_F(WineWindow, AWindowComesBackWhereThePlayerLeftIt) {
  SessionOptions Options = Managed();
  Options.GameArgs = {"--windowed"};
  Launch("", {}, Options);
  ASSERT_TRUE(WaitForGameWindow(kDefaultWindow, kStartUp)) << "--windowed gave no window";
  bool Menu = false;
  Game->GrabUntil([&](const Image& S) { return IsMenu(InDefaultWindow(S)); }, kStartUp, &Menu);
  ASSERT_TRUE(Menu) << "no menu in the window";

  const Box Moved{60, 50, 640, 480};  // the frame's own shape: no bars
  Game->PlaceGameWindow(Moved);
  ASSERT_TRUE(WaitForGameWindow(Moved)) << "the window was not moved";
  Game->Key(XK_Escape);
  ASSERT_EQ(Game->WaitGameExit(Ms(10000)), 0);
  EndWineServer();

  Game->LaunchProgram(WV_WINE_LAUNCHER);
  EXPECT_TRUE(WaitForGameWindow(Moved, kStartUp))
      << "the window did not come back where it was left";
  bool Fits = false;
  Last = Game->GrabUntil(
      [&](const Image& S) {
        return IsMenu(InWindow(S, Moved, {0, 0, 640, 480}));
      },
      kStartUp, &Fits);
  EXPECT_TRUE(Fits) << "the menu does not fit the window of the next run";
}

// Starts that cannot give a game: a box titled Erreur, no game window, and Return on the
// box ends the program with exit code 1.
struct Failure {
  const char* Name;
  bool WithMedia;      // false: a lone copy of the program started in an empty folder
  bool WithSoundCard;  // false: Wine finds no sound device
};

void PrintTo(const Failure& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class WineFailure : public Wine, public ::testing::WithParamInterface<Failure> {};

TEST_P(WineFailure, ABoxSaysSoAndClosingItEndsWithExitCodeOne) {
  const Scratch Empty;
  const Scratch Alone;
  if (!GetParam().WithMedia) {
    // A copy of the program alone in a folder: nothing beside it either.
    Exe = (fs::path(Alone.Path()) / "wispvire.exe").string();
    fs::copy_file(e2e::GamePath(), Exe);
  }
  const std::vector<std::string> Sound = {GetParam().WithSoundCard ? "" : "WV_WINE_SOUND_CARD=0"};
  Launch(GetParam().WithMedia ? "" : Empty.Path(), Sound);
  const auto Box =
      Game->WaitForWindow([](const Session::Window& W) { return W.Title == "Erreur"; }, kStartUp);
  Last = Game->Grab();
  ASSERT_TRUE(Box.has_value()) << "no box titled Erreur";
  EXPECT_FALSE(Game->WaitForWindow(
      [this](const Session::Window& W) { return W.Title == "Wispvire" && !IsBox(W); }, Ms(0)))
      << "the game window opened";
  Game->MoveTo(Box->Area.X + Box->Area.W / 2, Box->Area.Y + Box->Area.H / 2);
  Game->Key(XK_Return);
  const std::optional<int> Code = Game->WaitGameExit(Ms(10000));
  ASSERT_TRUE(Code.has_value()) << "still running after the box was closed";
  EXPECT_EQ(*Code, 1);
}

INSTANTIATE_TEST_SUITE_P(Starts, WineFailure,
                         ::testing::Values(Failure{"WithoutAMediaFolder", false, true},
                                           Failure{"WithoutASoundCard", true, false}),
                         [](const ::testing::TestParamInfo<Failure>& Info) {
                           return std::string(Info.param.Name);
                         });

}  // namespace
}  // namespace e2e
