// The game played as a player would: the real binary in an Xvfb of its own, the mouse and
// keyboard through XTest, the screen through screenshots and the sound through the audio
// SDL's disk driver writes. On a screen of 3840 x 2160, and on one of 2560 x 1600 whose
// desktop is scaled to 200 % (Xft.dpi 192), every case plays in the game's logical pixels,
// each shown as a 2 x 2 block.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "Harness.h"
#include "Scene.h"

namespace e2e {
namespace {

constexpr unsigned kLeftButton = 1;
constexpr unsigned kRightButton = 3;

// Frame F of a sheet of W x H frames, in the sheet's grid order.
Image Frame(const Image& Sheet, int W, int H, int F) {
  const int Columns = std::max(1, Sheet.Width / W);
  return Crop(Sheet, Box{(F % Columns) * W, (F / Columns) * H, W, H});
}

bool EarthBrown(uint32_t P) {
  return Red(P) > Blue(P) + 20 && Red(P) >= Green(P);
}
bool Black(uint32_t P) {
  return P == 0;
}

struct Screen {
  int Width;
  int Height;
  int Scale = 1;             // each pixel of the game a Scale x Scale block on this screen
  const char* Without = "";  // an extension the X server leaves out
  int Dpi = 0;               // Xft.dpi in the X resources, as a desktop scaled to Dpi / 96 sets
};

std::string SizeName(const Screen& S) {
  std::string Name = std::to_string(S.Width) + "x" + std::to_string(S.Height);
  if (*S.Without != '\0') Name += std::string("_without_") + S.Without;
  if (S.Dpi != 0) Name += "_dpi" + std::to_string(S.Dpi);
  std::replace(Name.begin(), Name.end(), '-', '_');
  return Name;
}

void PrintTo(const Screen& S, std::ostream* Out) {
  *Out << SizeName(S);
}

class Play : public ::testing::TestWithParam<Screen> {
 protected:
  void Launch(const std::string& AudioDriver = "disk", const std::string& WorkDir = "") {
    SessionOptions Options{GetParam().Width, GetParam().Height, AudioDriver, GetParam().Scale};
    Options.WorkDir = WorkDir;
    Options.Without = GetParam().Without;
    if (GetParam().Dpi != 0)
      Options.Resources = "Xft.dpi:\t" + std::to_string(GetParam().Dpi) + "\n";
    LaunchOn(Options);
  }
  void LaunchOn(const SessionOptions& Options) {
    Game.reset();
    Game = std::make_unique<Session>(Options);
    Where = std::make_unique<Layout>(Game->Width(), Game->Height());
    Game->LaunchGame();
  }

  void TearDown() override {
    if (!Last.Empty() && Game) Game->SaveArtifact(Last, Case() + "-" + SizeName(GetParam()));
    Game.reset();
  }

  std::string Case() const {
    const std::string Name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return Name.substr(0, Name.find('/'));
  }

  bool IsMenu(const Image& Shot) const { return e2e::IsMenu(Shot, *Where); }

  bool IsPlayfield(const Image& Shot) const {
    const Box SkyTop{0, 0, Where->R, 20};
    const Box Bar = Where->Bar();
    return Share(CountIf(Shot, SkyTop, SkyBlue), SkyTop) > 0.9 &&
           Share(CountIf(Shot, Where->Grass(), GrassGreen), Where->Grass()) > 0.5 &&
           Share(CountIf(Shot, Where->Ground(), EarthBrown), Where->Ground()) > 0.5 &&
           MatchSprite(Shot, BarPicture, Bar.X, Bar.Y) > 0.6;
  }

  int Shells(const Image& Shot) const { return ShellsShown(Shot, *Where, ShellPicture); }

  Image WaitForMenu(Ms Timeout, bool* Seen) {
    return Game->GrabUntil([this](const Image& S) { return IsMenu(S); }, Timeout, Seen);
  }
  Image WaitForPlayfield(bool* Seen) {
    return Game->GrabUntil([this](const Image& S) { return IsPlayfield(S); }, Ms(3000), Seen);
  }
  Image WaitForShells(int Count, Ms Timeout, bool* Seen) {
    return Game->GrabUntil([&](const Image& S) { return Shells(S) == Count; }, Timeout, Seen);
  }

  // From the menu into a game; the cursor waits over the ground, out of the sky.
  Image StartGame(unsigned Button) {
    bool Menu = false, Field = false;
    WaitForMenu(Ms(10000), &Menu);
    EXPECT_TRUE(Menu) << "no menu";
    ParkCursor();
    // As a player would, some time after the menu shows: a click in the window's first
    // moments can arrive while the X server is still giving it focus and the pointer grab.
    std::this_thread::sleep_for(Ms(300));
    Game->Click(Button);
    ClickedAtFrame = Game->AudioFrames();
    Image Shot = WaitForPlayfield(&Field);
    EXPECT_TRUE(Field) << "no playfield after the click";
    return Shot;
  }

  void ParkCursor() {
    CursorX = Where->R - 24;
    CursorY = Where->B - 24;
    Game->MoveTo(CursorX, CursorY);
  }
  void Aim(int X, int Y) {
    CursorX = X;
    CursorY = Y;
    Game->MoveTo(X, Y);
  }
  Box AroundCursor() const { return {CursorX - 12, CursorY - 12, 40, 40}; }

  // The sky with no duck: the round start's sky, and the sign's place once it is gone.
  Image EmptySky(const Image& RoundStart, const Image& WaveStart) const {
    Image Sky = RoundStart;
    const Box S = Where->Sign();
    Patch(Sky, WaveStart, Box{S.X - 4, S.Y - 4, S.W + 8, S.H + 8});
    return Sky;
  }

  std::vector<Blob> Ducks(const Image& Shot, const Image& Sky,
                          const std::vector<Box>& MoreIgnored = {}) const {
    std::vector<Box> Ignore = MoreIgnored;
    const Box S = Where->Sign();
    Ignore.push_back(Box{S.X - 4, S.Y - 4, S.W + 8, S.H + 8});  // the fly-away sign
    Ignore.push_back(AroundCursor());
    std::vector<Blob> Found = FindBlobs(Shot, Sky, Where->Sky(), Ignore);
    // A duck is no smaller than a few hundred pixels of difference.
    Found.erase(
        std::remove_if(Found.begin(), Found.end(), [](const Blob& B) { return B.Pixels < 250; }),
        Found.end());
    return Found;
  }

  std::unique_ptr<Session> Game;
  std::unique_ptr<Layout> Where;
  Image Last;
  Image BarPicture = LoadBmp("Barre.bmp");
  Image ShellPicture = LoadBmp("Balle.bmp");
  Image KillPicture = LoadBmp("LittleDuck.bmp");
  Image DogPicture = LoadBmp("DogSet.bmp");
  Image SignPicture = LoadBmp("Sign.bmp");
  size_t ClickedAtFrame = 0;
  int CursorX = 0;
  int CursorY = 0;
};

TEST_P(Play, MenuAppearsWithTitleBannerAndTune) {
  Launch();
  bool Menu = false;
  Last = WaitForMenu(Ms(10000), &Menu);
  const auto Elapsed = std::chrono::duration_cast<Ms>(Clock::now() - Game->LaunchedAt()).count();
  ASSERT_TRUE(Menu) << "no menu";
  // Two seconds on a machine with a core to spare; a machine already busier than its
  // cores stretches every start in proportion, so the limit follows the load.
  double Load = 0;
  getloadavg(&Load, 1);
  const double Busy = std::max(1.0, Load / std::max(1u, std::thread::hardware_concurrency()));
  const auto Limit = static_cast<long long>(2000 * Busy);
  EXPECT_LE(Elapsed, Limit) << "the menu took " << Elapsed << " ms to appear (load " << Load << ")";
  EXPECT_EQ(
      CountIf(Last, Box{0, 0, Where->R, Where->B}, [](uint32_t P) { return P == kKeyColour; }), 0)
      << "key colour on screen";
  // The tune: two seconds of captured audio from the start, well above silence.
  const auto Deadline = Clock::now() + Ms(6000);
  while (Game->AudioFrames() < FramesFor(Ms(3000)) && Clock::now() < Deadline) {
    std::this_thread::sleep_for(Ms(50));
  }
  const std::vector<int16_t> Audio = Game->AudioSamples();
  ASSERT_GE(Audio.size() / 2, FramesFor(Ms(3000))) << "the audio device wrote too little";
  EXPECT_GT(Rms(Audio, FramesFor(Ms(500)), FramesFor(Ms(2500))), 500.0) << "menu tune not heard";
}

TEST_P(Play, CrosshairFollowsTheMouseAndTheSystemCursorIsHidden) {
  Launch();
  bool Menu = false;
  const Image Before = WaitForMenu(Ms(5000), &Menu);
  ASSERT_TRUE(Menu);
  const Box Backdrop = Where->MenuBackdrop();
  const int X = Backdrop.X + 50, Y = Backdrop.Y + 50;
  Game->MoveTo(X, Y);
  const Box Cross{X, Y, 16, 16};
  bool Drawn = false;
  Last = Game->GrabUntil([&](const Image& S) { return CountDifferent(S, Before, Cross) >= 8; },
                         Ms(1000), &Drawn);
  EXPECT_TRUE(Drawn) << "no crosshair at the mouse point";
  EXPECT_TRUE(Same(Last, Before, Box{X - 20, Y, 20, 16})) << "drawn left of the mouse point";
  EXPECT_TRUE(Same(Last, Before, Box{X, Y - 20, 16, 20})) << "drawn above the mouse point";

  const std::optional<bool> Shown = Game->SystemCursorVisible();
  if (!Shown) GTEST_SKIP() << "no XFixes to look at the system cursor";
  EXPECT_FALSE(*Shown) << "the system cursor is shown";
}

TEST_P(Play, LeftButtonStartsAGameAndTheMenuTuneStops) {
  Launch();
  Last = StartGame(kLeftButton);
  ASSERT_TRUE(IsPlayfield(Last));
  EXPECT_EQ(Shells(Last), 0) << "shells before the first wave";
  const Box Sign = Where->Sign();
  EXPECT_GT(Share(CountIf(Last, Sign, [](uint32_t P) { return Luma(P) < 100; }), Sign), 0.4)
      << "no round sign";
  // The dog walks in from the left.
  const Image Later = Game->GrabUntil(
      [&](const Image& S) { return CountDifferent(S, Last, Where->DogWalk()) > 300; }, Ms(2000));
  EXPECT_GT(CountDifferent(Later, Last, Where->DogWalk()), 300) << "no dog walking";
  // The dog's tune plays, then a pause while it sniffs: the menu tune would fill it.
  const size_t Start = ClickedAtFrame;
  const auto Deadline = Clock::now() + Ms(12000);
  while (Game->AudioFrames() < Start + FramesFor(Ms(8000)) && Clock::now() < Deadline) {
    std::this_thread::sleep_for(Ms(100));
  }
  const std::vector<int16_t> Audio = Game->AudioSamples();
  ASSERT_GE(Audio.size() / 2, Start + FramesFor(Ms(8000)));
  EXPECT_GT(Rms(Audio, Start + FramesFor(Ms(200)), FramesFor(Ms(1500))), 300.0)
      << "silent after the start";
  double Quietest = 1e9;
  for (size_t At = Start; At < Start + FramesFor(Ms(8000)); At += FramesFor(Ms(50))) {
    Quietest = std::min(Quietest, Rms(Audio, At, FramesFor(Ms(250))));
  }
  EXPECT_LT(Quietest, 30.0) << "no quiet moment: the menu tune still plays";
}

TEST_P(Play, AShotFlashesCostsAShellAndIsHeard) {
  Launch();
  StartGame(kLeftButton);
  bool Wave = false;
  const Image WaveStart = WaitForShells(3, Ms(20000), &Wave);
  ASSERT_TRUE(Wave) << "no wave with three shells";
  // Shoot at an empty spot of the sky, away from the duck.
  const int X = Where->R / 4 < 100 ? 100 : Where->R / 4;
  const int Y = 60;
  Aim(X, Y);
  std::this_thread::sleep_for(Ms(60));
  const Box Flash{X - 8, Y - 8, 64, 64};
  const Image Before = Game->Grab();
  const size_t ShotFrame = Game->AudioFrames();
  Game->Click(kLeftButton);
  bool Flashed = false;
  Last = Game->GrabUntil([&](const Image& S) { return CountDifferent(S, Before, Flash) > 300; },
                         Ms(500), &Flashed);
  EXPECT_TRUE(Flashed) << "no flash at the cursor";
  bool TwoLeft = false;
  Game->GrabUntil([&](const Image& S) { return Shells(S) == 2; }, Ms(1000), &TwoLeft);
  EXPECT_TRUE(TwoLeft) << "the shot did not cost one shell";
  const auto Deadline = Clock::now() + Ms(3000);
  while (Game->AudioFrames() < ShotFrame + FramesFor(Ms(400)) && Clock::now() < Deadline) {
    std::this_thread::sleep_for(Ms(20));
  }
  // The shot's low thump stands out against the wing beats and quacks around it.
  const std::vector<int16_t> Audio = Game->AudioSamples();
  auto LoudestLow = [&](size_t From, size_t To) {
    double Loudest = 0;
    for (size_t At = From; At < To; At += FramesFor(Ms(10))) {
      Loudest = std::max(Loudest, LowRms(Audio, At, FramesFor(Ms(50))));
    }
    return Loudest;
  };
  const double ThumpBefore =
      LoudestLow(ShotFrame - FramesFor(Ms(500)), ShotFrame - FramesFor(Ms(50)));
  const double ThumpAfter = LoudestLow(ShotFrame, ShotFrame + FramesFor(Ms(250)));
  RecordProperty("thump_before", int(ThumpBefore));
  RecordProperty("thump_after", int(ThumpAfter));
  EXPECT_GT(ThumpAfter, 1000.0) << "shot not heard";
  EXPECT_GT(ThumpAfter, 3.0 * ThumpBefore) << "no burst after the click";
}

TEST_P(Play, APlayerCanShootADuckDown) {
  Launch();
  const Image RoundStart = StartGame(kLeftButton);
  const Image ScoreBefore = Crop(RoundStart, Where->ScoreDigits());
  const Box Marker = Where->KillMarker(1);
  auto Killed = [&](const Image& S) {
    return MatchSprite(S, KillPicture, Marker.X, Marker.Y) > 0.7;
  };
  // A fixed budget: five waves of three shots. A game that plays hits within it.
  constexpr int kWaves = 5;
  int Shots = 0;
  bool Down = false;
  Image Sky;
  for (int Wave = 0; Wave < kWaves && !Down; ++Wave) {
    bool Started = false;
    ParkCursor();
    const Image WaveStart = WaitForShells(3, Ms(25000), &Started);
    ASSERT_TRUE(Started) << "wave " << Wave + 1 << " never started";
    if (Sky.Empty()) Sky = EmptySky(RoundStart, WaveStart);
    Box LastFlash{-100, -100, 0, 0};
    auto FlashAge = Clock::now();
    while (!Down) {
      // Two looks at the duck give its speed; the shot leads it by the time it takes.
      const auto T1 = Clock::now();
      const Image Now = Game->Grab();
      if (Killed(Now)) Down = true;
      if (Shells(Now) == 0 || Down) break;
      const std::vector<Box> Ignore = {Clock::now() - FlashAge < Ms(400) ? LastFlash : Box{}};
      const std::vector<Blob> First = Ducks(Now, Sky, Ignore);
      std::this_thread::sleep_for(Ms(40));
      const auto T2 = Clock::now();
      const Image Second = Game->Grab();
      const std::vector<Blob> Then = Ducks(Second, Sky, Ignore);
      if (First.empty() || Then.empty()) continue;
      const Blob& A = First.front();
      const Blob& B = Then.front();
      const double Ms1 = std::chrono::duration<double, std::milli>(T2 - T1).count();
      const double Vx = (B.CenterX - A.CenterX) / Ms1, Vy = (B.CenterY - A.CenterY) / Ms1;
      if (std::hypot(Vx, Vy) > 1.5) continue;  // two different things
      const double Lead = std::chrono::duration<double, std::milli>(Clock::now() - T2).count() + 25;
      const int X = std::clamp(int(B.CenterX + Vx * Lead) - 8, 0, Where->R - 1);
      const int Y = std::clamp(int(B.CenterY + Vy * Lead) - 8, 0, Where->B - 1);
      Aim(X, Y);
      Game->Click(kLeftButton);
      ++Shots;
      LastFlash = Box{X - 12, Y - 12, 72, 72};
      FlashAge = Clock::now();
      std::this_thread::sleep_for(Ms(350));
    }
    // The wave ends when the duck has landed or flown away; the marker shows a kill.
    ParkCursor();
    bool Ended = false;
    Last = Game->GrabUntil([&](const Image& S) { return Killed(S) || Shells(S) == 3; }, Ms(15000),
                           &Ended);
    if (Killed(Last)) Down = true;
    if (Shells(Last) == 3 && !Down) Last = Game->Grab();
  }
  RecordProperty("shots", Shots);
  ASSERT_TRUE(Down) << "no duck shot down in " << kWaves << " waves (" << Shots << " shots)";
  EXPECT_GT(CountDifferent(Crop(Last, Where->ScoreDigits()), ScoreBefore,
                           Box{0, 0, ScoreBefore.Width, ScoreBefore.Height}),
            10)
      << "the score did not change";
}

// A round played without a shot: every scene a player meets on the way to game over, kept
// as screenshots, and the game-over scene saying how to go on.
TEST_P(Play, ARoundWithoutHitsEndsInGameOverThatShowsTheWayOn) {
  Launch();
  const std::string Size = SizeName(GetParam());
  // Each scene as the screen shows it, in its own pixels, whatever the game's scale.
  auto KeepScene = [&](const std::string& Name) {
    Game->SaveArtifact(Game->GrabScreen(), "scene-" + Name + "-" + Size);
  };
  bool Menu = false;
  WaitForMenu(Ms(10000), &Menu);
  KeepScene("menu");
  ASSERT_TRUE(Menu) << "no menu";
  StartGame(kRightButton);
  KeepScene("round");
  bool Started = false;
  WaitForShells(3, Ms(25000), &Started);
  ASSERT_TRUE(Started) << "the first wave never started";
  std::this_thread::sleep_for(Ms(1200));  // the ducks up in the sky
  KeepScene("wave");

  // At the end of every wave of this round the dog stands in the grass, laughing. The
  // looks are spaced out: a busy machine needs its time for the game.
  auto LookEvery = [&](Ms Period, Ms Timeout, const std::function<bool(const Image&)>& Ready,
                       bool* Seen) {
    const auto Deadline = Clock::now() + Timeout;
    Image Shot = Game->Grab();
    while (!(*Seen = Ready(Shot)) && Clock::now() < Deadline) {
      std::this_thread::sleep_for(Period);
      Shot = Game->Grab();
    }
    return Shot;
  };
  const Image Laughing[] = {Frame(DogPicture, 124, 104, 9), Frame(DogPicture, 124, 104, 10)};
  auto DogLaughs = [&](const Image& S) {
    return std::any_of(std::begin(Laughing), std::end(Laughing), [&](const Image& F) {
      return MatchSprite(S, F, Where->R / 2 - 62, Where->B - 226) > 0.3;
    });
  };
  bool Laughed = false;
  const Image Result = LookEvery(Ms(100), Ms(40000), DogLaughs, &Laughed);
  KeepScene("dog");
  Game->SaveArtifact(Crop(Result, Where->Bar()), "scene-bar-" + Size);
  EXPECT_TRUE(Laughed) << "no laughing dog after a wave without hits";

  // Five waves of two ducks, none shot: the round falls short of its two kills.
  const Image GameOverSign = Frame(SignPicture, 128, 64, 2);
  const Box S = Where->Sign();
  auto SignShows = [&](const Image& Shot) {
    return MatchSprite(Shot, GameOverSign, S.X, S.Y) > 0.95;
  };
  bool Over = false;
  LookEvery(Ms(1000), Ms(150000), SignShows, &Over);
  ASSERT_TRUE(Over) << "no game-over sign";
  std::this_thread::sleep_for(Ms(500));
  Last = Game->Grab();
  KeepScene("gameover");
  EXPECT_GT(MatchSprite(Last, GameOverSign, S.X, S.Y), 0.95);
  Game->Key(XK_Escape);
  bool Back = false;
  WaitForMenu(Ms(5000), &Back);
  EXPECT_TRUE(Back) << "Esc, as the sign says, does not lead back to the menu";
}

TEST_P(Play, FunctionKeysShowFpsOutlineSpritesAndSwitchTransparency) {
  Launch();
  const Image Field = StartGame(kLeftButton);
  const Box Fps{0, 0, 160, 30};
  const Box Crown = Where->TreeCrown();
  const Box CrownTop{Crown.X, Crown.Y, Crown.W, 1};
  auto Toggle = [&](unsigned long Key, const std::function<bool(const Image&)>& Shown,
                    const Box& Area, const char* What) {
    Game->Key(Key);
    bool On = false, Off = false;
    Image Lit = Game->GrabUntil(Shown, Ms(1500), &On);
    EXPECT_TRUE(On) << What << " not shown";
    Game->Key(Key);
    Game->GrabUntil([&](const Image& S) { return Same(S, Field, Area); }, Ms(1500), &Off);
    EXPECT_TRUE(Off) << What << " not undone";
    return Lit;
  };
  Toggle(
      XK_F1, [&](const Image& S) { return CountDifferent(S, Field, Fps) > 30; }, Fps, "frame rate");
  Toggle(
      XK_F3, [&](const Image& S) { return CountDifferent(S, Field, CrownTop) > Crown.W / 3; },
      CrownTop, "sprite outlines");
  const int BlackBefore = CountIf(Field, Crown, Black);
  Last = Toggle(
      XK_F2, [&](const Image& S) { return CountIf(S, Crown, Black) > BlackBefore + 1000; }, Crown,
      "opaque drawing");
  EXPECT_EQ(
      CountIf(Last, Box{0, 0, Where->R, Where->B}, [](uint32_t P) { return P == kKeyColour; }), 0);
}

TEST_P(Play, EscapeLeavesTheGameThenTheProgram) {
  Launch();
  StartGame(kLeftButton);
  Game->Key(XK_Escape);
  bool Menu = false;
  Last = WaitForMenu(Ms(2000), &Menu);
  EXPECT_TRUE(Menu) << "Esc did not return to the menu";
  Game->Key(XK_Escape);
  const std::optional<int> Code = Game->WaitGameExit(Ms(1000));
  ASSERT_TRUE(Code.has_value()) << "still running a second after Esc in the menu";
  EXPECT_EQ(*Code, 0);
}

TEST_P(Play, WithoutASoundDeviceTheGameSaysSoAndEnds) {
  Launch("nonexistent");
  std::vector<Session::Window> Windows;
  auto Find = [&](const std::string& Title) {
    return std::find_if(Windows.begin(), Windows.end(),
                        [&](const Session::Window& W) { return W.Title == Title; });
  };
  const auto Deadline = Clock::now() + Ms(5000);
  while (Find("Erreur") == Windows.end() && Clock::now() < Deadline) {
    std::this_thread::sleep_for(Ms(50));
    Windows = Game->NamedWindows();
  }
  Last = Game->Grab();
  const auto Box = Find("Erreur");
  ASSERT_NE(Box, Windows.end()) << "no message box titled Erreur";
  EXPECT_EQ(Find("Wispvire"), Windows.end()) << "the game window opened";
  EXPECT_FALSE(IsMenu(Last));
  EXPECT_FALSE(IsPlayfield(Last));
  EXPECT_NE(Game->GameStderr().find("Erreur : BASS_ERROR_DEVICE"), std::string::npos);
  // Keys go to the window under the pointer; Return presses the box's one button.
  Game->MoveTo(Box->Area.X + Box->Area.W / 2, Box->Area.Y + Box->Area.H / 2);
  Game->Key(XK_Return);
  const std::optional<int> Code = Game->WaitGameExit(Ms(3000));
  ASSERT_TRUE(Code.has_value()) << "still running after Return in the box";
  EXPECT_EQ(*Code, 1);
}

// Dir/MEDIA: the game's media, linked, with the picture Broken replaced by bytes no
// reader accepts.
void MediaWithBrokenPicture(const std::string& Dir, const std::string& Broken) {
  namespace fs = std::filesystem;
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

TEST_P(Play, ABoxInPlayClosesWithAClickOnOkAndTheGameGoesOn) {
  const Scratch Dir;
  MediaWithBrokenPicture(Dir.Path(), "Explosion1.bmp");
  Launch("disk", Dir.Path());
  StartGame(kLeftButton);
  bool Wave = false;
  WaitForShells(3, Ms(25000), &Wave);
  ASSERT_TRUE(Wave) << "no wave";
  ASSERT_TRUE(Game->PointerGrabbed()) << "the game does not hold the pointer in play";
  Aim(Where->R / 2, Where->B / 3);
  Game->Click(kLeftButton);  // the shot's explosion cannot be read
  auto IsBox = [&](const Session::Window& W) {
    return W.Title == "Wispvire" && W.Area.W < Where->R;
  };
  const auto Box = Game->WaitForWindow(IsBox, Ms(5000));
  Last = Game->Grab();
  ASSERT_TRUE(Box.has_value()) << "no box for the broken picture";
  EXPECT_FALSE(Game->PointerGrabbed()) << "the game keeps the pointer while the box is open";
  // OK sits in the middle of the box's bottom row, 29 of the box's own pixels above its
  // foot: the box is not scaled with the game.
  Game->MoveTo(Box->Area.X + Box->Area.W / 2, Box->Area.Y + Box->Area.H - 29 / Game->Scale());
  Game->Click(kLeftButton);
  const auto Closed = Clock::now() + Ms(3000);
  while (Game->WaitForWindow(IsBox, Ms(0)) && Clock::now() < Closed) {
  }
  ASSERT_FALSE(Game->WaitForWindow(IsBox, Ms(0))) << "a click on OK did not close the box";
  bool Goes = false;
  Last = WaitForShells(2, Ms(3000), &Goes);
  EXPECT_TRUE(Goes) << "the shot was not used up once the box closed";
  EXPECT_TRUE(Game->PointerGrabbed()) << "the game did not take the pointer back";
  // The same file is not shown again, and play goes on.
  Aim(Where->R / 2, Where->B / 3);
  Game->Click(kLeftButton);
  Last = WaitForShells(1, Ms(3000), &Goes);
  EXPECT_TRUE(Goes) << "the second shot was not used up";
  EXPECT_FALSE(Game->WaitForWindow(IsBox, Ms(500))) << "a second box for the same file";
  Game->Key(XK_Escape);
  bool Menu = false;
  Last = WaitForMenu(Ms(3000), &Menu);
  EXPECT_TRUE(Menu) << "Esc did not return to the menu";
}

TEST_P(Play, RightButtonLaunchesTwoDucksPerWave) {
  Launch();
  const Image RoundStart = StartGame(kRightButton);
  bool Wave = false;
  const Image WaveStart = WaitForShells(3, Ms(25000), &Wave);
  ASSERT_TRUE(Wave) << "no wave";
  const Image Sky = EmptySky(RoundStart, WaveStart);
  bool Two = false;
  std::vector<Blob> Seen;
  Last = Game->GrabUntil(
      [&](const Image& S) {
        Seen = Ducks(S, Sky);
        return Seen.size() >= 2;
      },
      Ms(10000), &Two);
  ASSERT_TRUE(Two) << "fewer than two ducks in the sky";
  // Both fly: between two looks 150 ms apart each has moved, by no more than a duck flies
  // in the time the looks really took (a screenshot of a large screen takes a while). A duck
  // may pass behind the tree or cross the other one, so a few looks are allowed.
  int Moved = 0;
  auto SeenAt = Clock::now();
  for (int Look = 0; Look < 10 && Moved < 2; ++Look) {
    std::this_thread::sleep_for(Ms(150));
    const std::vector<Blob> After = Ducks(Game->Grab(), Sky);
    const auto AfterAt = Clock::now();
    const double Apart = std::chrono::duration<double, std::milli>(AfterAt - SeenAt).count();
    const double Farthest = 200.0 * std::max(1.0, Apart / 150.0);
    Moved = 0;
    for (const Blob& B : Seen) {
      double Nearest = 1e9;
      for (const Blob& A : After)
        Nearest = std::min(Nearest, std::hypot(A.CenterX - B.CenterX, A.CenterY - B.CenterY));
      Moved += Nearest > 2.0 && Nearest < Farthest;
    }
    if (After.size() >= 2) {
      Seen = After;
      SeenAt = AfterAt;
    }
  }
  EXPECT_GE(Moved, 2) << "the two objects in the sky do not both fly";

  // Three shots within 300 ms, at the ducks: shots, falls, landings and the dog over the
  // wing beats. The captured sound of the whole game so far never reaches full scale.
  const size_t ShotFrame = Game->AudioFrames();
  for (int Shot = 0; Shot < 3; ++Shot) {
    const Blob& Target = Seen[size_t(Shot) % Seen.size()];
    Aim(int(Target.CenterX), int(Target.CenterY));
    Game->Click(kLeftButton);
    std::this_thread::sleep_for(Ms(120));
  }
  const auto Deadline = Clock::now() + Ms(12000);
  while (Game->AudioFrames() < ShotFrame + FramesFor(Ms(6000)) && Clock::now() < Deadline) {
    std::this_thread::sleep_for(Ms(100));
  }
  const std::vector<int16_t> Audio = Game->AudioSamples();
  ASSERT_GE(Audio.size() / 2, ShotFrame + FramesFor(Ms(1000)))
      << "the audio device wrote too little";
  const auto FullScale = std::count_if(Audio.begin(), Audio.end(),
                                       [](int16_t S) { return S == 32767 || S == -32768; });
  RecordProperty("full_scale_samples", int(FullScale));
  EXPECT_EQ(FullScale, 0) << "of " << Audio.size() << " samples";
  EXPECT_GT(LowRms(Audio, ShotFrame, FramesFor(Ms(400))), 300.0) << "the shots were not heard";
}

// Screens of at least twice 1920 x 1080 show the game at an integer scale.
class LargeScreen : public Play {};

// Every pixel is a block of one colour, and the blocks make the picture the same game
// shows on a screen of the logical size, exactly, wherever that picture stands still.
TEST_P(LargeScreen, MenuAndPlayfieldAreTheLogicalFrameScaledUp) {
  const int S = GetParam().Scale;
  LaunchOn(SessionOptions{GetParam().Width / S, GetParam().Height / S});
  bool Menu = false;
  const Image ReferenceMenu = WaitForMenu(Ms(10000), &Menu);
  ASSERT_TRUE(Menu) << "no menu on the screen of the logical size";
  const Image ReferenceField = StartGame(kLeftButton);

  Launch();
  ASSERT_EQ(Game->Width(), GetParam().Width / S);
  WaitForMenu(Ms(10000), &Menu);
  ASSERT_TRUE(Menu) << "no menu";
  Last = Game->GrabScreen();
  EXPECT_EQ(DiffersFromScaled(Last, ReferenceMenu, S, Where->StillInMenu()), "") << "menu";
  const Image Field = StartGame(kLeftButton);
  ASSERT_TRUE(IsPlayfield(Field));
  Last = Game->GrabScreen();
  EXPECT_EQ(DiffersFromScaled(Last, ReferenceField, S, Where->StillInField()), "") << "playfield";
}

// The server enlarges the frame itself; one without RENDER, or without shared memory (as
// over a network), gets every pixel of the screen from the game instead.
// The program around the game, as a desktop player meets it: leaving the window, the mute
// key and the settings that outlast a run. One screen size: nothing here depends on it.
// On this 1024 x 768 screen with no panels, the window the game opens: 16:9 at four fifths
// of the width, centred; the 4:3 frame in it 613 x 460, between black bars.
constexpr Box kDefaultWindow{102, 154, 819, 460};
constexpr Box kFrameInDefaultWindow{103, 0, 613, 460};

class Desktop : public Play {
 protected:
  void LaunchWith(std::vector<std::string> Env, bool WindowManager = false) {
    SessionOptions Options{GetParam().Width, GetParam().Height, "disk", GetParam().Scale};
    Options.Env = std::move(Env);
    Options.WindowManager = WindowManager;
    LaunchOn(Options);
  }
  // On a desktop whose windows Openbox manages, as a player's are.
  void LaunchManaged() { LaunchWith({}, true); }
  // The tick count of the last pace report the game printed (WISPVIRE_PACE=1).
  long long ReportedTicks() const {
    const std::string Log = Game->GameStderr();
    const size_t At = Log.rfind(" ticks ");
    return At == std::string::npos ? -1 : std::atoll(Log.c_str() + At + 7);
  }
  // The loudness of the sound the game writes over the next Span.
  double RecentRms(Ms Span) const {
    const std::optional<double> Loudness = NextLoudness(*Game, Span);
    EXPECT_TRUE(Loudness.has_value()) << "the audio device wrote too little";
    return Loudness.value_or(-1.0);
  }
  bool MenuHeard() const { return RecentRms(Ms(600)) > 500.0; }
  bool Silent() const { return RecentRms(Ms(600)) == 0.0; }
  bool WaitForGameWindow(const Box& Area) const {
    return Game
        ->WaitForWindow(
            [&](const Session::Window& W) {
              return W.Title == "Wispvire" && W.Area.X == Area.X && W.Area.Y == Area.Y &&
                     W.Area.W == Area.W && W.Area.H == Area.H;
            },
            Ms(3000))
        .has_value();
  }
  // The frame as the default window shows it, brought back to the frame's size.
  Image InWindow(const Image& Screen, const Box& Window) const {
    const Box& F = kFrameInDefaultWindow;
    return Resized(Screen, Box{Window.X + F.X, Window.Y + F.Y, F.W, F.H}, Where->R, Where->B);
  }
  // The default window's strips left and right of the frame are black.
  static bool BarsBlack(const Image& Screen, const Box& Window) {
    const Box& F = kFrameInDefaultWindow;
    const Box Left{Window.X, Window.Y, F.X, Window.H};
    const Box Right{Window.X + F.X + F.W, Window.Y, Window.W - F.X - F.W, Window.H};
    return CountIf(Screen, Left, Black) == Left.W * Left.H &&
           CountIf(Screen, Right, Black) == Right.W * Right.H;
  }
  void WaitForMenuAndTune() {
    bool Menu = false;
    Last = WaitForMenu(Ms(10000), &Menu);
    ASSERT_TRUE(Menu) << "no menu";
    std::this_thread::sleep_for(Ms(1000));  // the tune's first notes
  }
};

// Another window takes the focus mid-wave for three seconds: nothing on the screen moves,
// the duck included, and no tick passes meanwhile; the game goes on once the player is back.
TEST_P(Desktop, LeavingTheWindowMidWaveHoldsTheGameUntilThePlayerIsBack) {
  LaunchWith({"WISPVIRE_PACE=1"});
  const Image RoundStart = StartGame(kLeftButton);
  bool Started = false, Up = false;
  const Image WaveStart = WaitForShells(3, Ms(25000), &Started);
  ASSERT_TRUE(Started) << "the wave never started";
  const Image Sky = EmptySky(RoundStart, WaveStart);
  Game->GrabUntil([&](const Image& S) { return !Ducks(S, Sky).empty(); }, Ms(10000), &Up);
  ASSERT_TRUE(Up) << "no duck in the sky";

  // The game notices within a fraction of a second (SDL settles a focus change in 200 ms).
  Game->FocusElsewhere();
  std::this_thread::sleep_for(Ms(1000));
  const Image Left = Game->Grab();
  const long long TicksLeft = ReportedTicks();
  std::this_thread::sleep_for(Ms(3000));
  const Image Away = Game->Grab();
  const long long TicksAway = ReportedTicks();
  const Box Whole{0, 0, Where->R, Where->B};
  ASSERT_GT(TicksLeft, 0) << "no pace report";
  EXPECT_LE(TicksAway - TicksLeft, 1) << "the game ticked while the player was away";
  EXPECT_EQ(CountDifferent(Left, Away, Whole), 0) << "something moved while away";

  Game->FocusGame();
  bool Moved = false;
  Last = Game->GrabUntil([&](const Image& S) { return CountDifferent(S, Away, Whole) > 0; },
                         Ms(3000), &Moved);
  EXPECT_TRUE(Moved) << "the game did not go on";
  std::this_thread::sleep_for(Ms(1500));
  EXPECT_GT(ReportedTicks(), TicksAway + 30) << "no ticks once back";
}

// On a desktop with a window manager: another window activated as Alt+Tab does silences the
// menu's tune until the game is active again; minimised, the same until it is restored; and
// on another virtual desktop until the player comes back to the game's.
TEST_P(Desktop, AwayFromTheMenuUnderAWindowManagerItsTuneStopsUntilThePlayerIsBack) {
  LaunchManaged();
  WaitForMenuAndTune();
  EXPECT_TRUE(MenuHeard()) << "menu tune not heard";
  ASSERT_TRUE(Game->FocusElsewhere()) << "the window manager did not activate the other window";
  std::this_thread::sleep_for(Ms(500));
  EXPECT_TRUE(Silent()) << "heard behind another window";
  ASSERT_TRUE(Game->FocusGame()) << "the window manager did not activate the game";
  std::this_thread::sleep_for(Ms(300));
  EXPECT_TRUE(MenuHeard()) << "not heard once back";
  ASSERT_TRUE(Game->MinimizeGame()) << "the window manager did not minimise the game";
  std::this_thread::sleep_for(Ms(500));
  EXPECT_TRUE(Silent()) << "heard while minimised";
  ASSERT_TRUE(Game->FocusGame()) << "the window manager did not restore the game";
  std::this_thread::sleep_for(Ms(300));
  EXPECT_TRUE(MenuHeard()) << "not heard once restored";
  ASSERT_TRUE(Game->ShowDesktop(1)) << "the window manager did not show another desktop";
  std::this_thread::sleep_for(Ms(500));
  EXPECT_TRUE(Silent()) << "heard from another desktop";
  ASSERT_TRUE(Game->ShowDesktop(0)) << "the window manager did not show the game's desktop";
  std::this_thread::sleep_for(Ms(300));
  EXPECT_TRUE(MenuHeard()) << "not heard back on its desktop";
  bool Menu = false;
  Last = WaitForMenu(Ms(3000), &Menu);
  EXPECT_TRUE(Menu) << "no menu once restored";
}

// Alt+Tab away mid-wave on a desktop with a window manager: nothing moves and nothing is
// heard; back, the wave plays out, the dog comes, and the next wave starts.
TEST_P(Desktop, AltTabAwayMidWaveUnderAWindowManagerHoldsTheGameAndItsSoundUntilBack) {
  LaunchManaged();
  const Image RoundStart = StartGame(kLeftButton);
  bool Started = false, Up = false;
  const Image WaveStart = WaitForShells(3, Ms(25000), &Started);
  ASSERT_TRUE(Started) << "the wave never started";
  const Image Sky = EmptySky(RoundStart, WaveStart);
  // One shot into the ground, so that three shells again mean the next wave.
  ParkCursor();
  Game->Click(kLeftButton);
  WaitForShells(2, Ms(3000), &Started);
  ASSERT_TRUE(Started) << "the shot was not counted";
  Game->GrabUntil([&](const Image& S) { return !Ducks(S, Sky).empty(); }, Ms(10000), &Up);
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
  Last = Game->GrabUntil([&](const Image& S) { return CountDifferent(S, Away, Whole) > 0; },
                         Ms(3000), &Moved);
  EXPECT_TRUE(Moved) << "the game did not go on";
  const size_t Back = Game->AudioFrames();
  bool Next = false;
  Last = WaitForShells(3, Ms(30000), &Next);
  EXPECT_TRUE(Next) << "the next wave never came";
  const std::vector<int16_t> Since = Game->AudioSamples();
  EXPECT_GT(Rms(Since, Back, Since.size() / 2 - Back), 100.0) << "nothing heard once back";
}

// M silences the game and lets it be heard again; muted it stays at the next start.
TEST_P(Desktop, MuteSilencesTheGameAndIsKeptForTheNextRun) {
  Launch();
  WaitForMenuAndTune();
  EXPECT_TRUE(MenuHeard()) << "menu tune not heard";
  Game->Key(XK_m);
  std::this_thread::sleep_for(Ms(300));
  EXPECT_TRUE(Silent()) << "still heard after M";
  Game->Key(XK_m);
  std::this_thread::sleep_for(Ms(300));
  EXPECT_TRUE(MenuHeard()) << "not heard again after a second M";

  Game->Key(XK_m);
  std::this_thread::sleep_for(Ms(300));
  Game->Key(XK_Escape);
  EXPECT_EQ(Game->WaitGameExit(Ms(5000)), 0);
  Game->LaunchGame();
  WaitForMenuAndTune();
  EXPECT_TRUE(Silent()) << "the mute was not kept";
  Game->Key(XK_m);
  std::this_thread::sleep_for(Ms(300));
  EXPECT_TRUE(MenuHeard()) << "not heard after unmuting";
}

// A settings file the game cannot make sense of is no reason to stop or to complain.
TEST_P(Desktop, ADamagedSettingsFileStartsWithTheDefaults) {
  Launch();
  WaitForMenuAndTune();
  Game->Key(XK_Escape);
  ASSERT_EQ(Game->WaitGameExit(Ms(5000)), 0);
  const char kJunk[] = "muted=\x01\x02\0 1\n\xff[[[\nmuted=maybe\n";
  std::filesystem::create_directories(std::filesystem::path(Game->SettingsFile()).parent_path());
  std::ofstream(Game->SettingsFile(), std::ios::binary | std::ios::trunc)
      << std::string(kJunk, sizeof kJunk - 1);
  Game->LaunchGame();
  WaitForMenuAndTune();
  EXPECT_TRUE(MenuHeard()) << "not heard with a damaged settings file";
  for (const Session::Window& W : Game->NamedWindows()) EXPECT_EQ(W.Title, "Wispvire");
}

// F11 and Alt+Enter: the game goes to a window that shows the whole frame, between black
// bars, lets the pointer go and hides the cursor only over itself; a click in it plays;
// back on the whole screen it grabs again. A window is where the next run starts.
TEST_P(Desktop, F11SwitchesBetweenTheWholeScreenAndAFittedWindow) {
  Launch();
  WaitForMenuAndTune();
  EXPECT_TRUE(Game->PointerGrabbed()) << "full screen without the grab";

  Game->Key(XK_F11);
  ASSERT_TRUE(WaitForGameWindow(kDefaultWindow)) << "no window after F11";
  bool Fits = false;
  Last = Game->GrabUntil([&](const Image& S) { return IsMenu(InWindow(S, kDefaultWindow)); },
                         Ms(3000), &Fits);
  EXPECT_TRUE(Fits) << "the menu does not fit the window";
  EXPECT_TRUE(BarsBlack(Last, kDefaultWindow));
  EXPECT_FALSE(Game->PointerGrabbed()) << "a window keeps the pointer";
  Game->MoveTo(20, 20);
  std::this_thread::sleep_for(Ms(300));
  EXPECT_NE(Game->SystemCursorVisible(), std::optional<bool>(false)) << "cursor hidden outside";
  Game->MoveTo(kDefaultWindow.X + 400, kDefaultWindow.Y + 440);
  std::this_thread::sleep_for(Ms(300));
  EXPECT_NE(Game->SystemCursorVisible(), std::optional<bool>(true)) << "cursor shown over the game";

  Game->Click(kLeftButton);
  bool Playing = false;
  Last = Game->GrabUntil([&](const Image& S) { return IsPlayfield(InWindow(S, kDefaultWindow)); },
                         Ms(3000), &Playing);
  EXPECT_TRUE(Playing) << "a click in the window did not start a game";

  Game->KeyWith(XK_Alt_L, XK_Return);
  ASSERT_TRUE(WaitForGameWindow(Box{0, 0, Where->R, Where->B})) << "not full screen again";
  Last = Game->GrabUntil([&](const Image& S) { return IsPlayfield(S); }, Ms(3000), &Playing);
  EXPECT_TRUE(Playing) << "the playfield does not fill the screen";
  std::this_thread::sleep_for(Ms(300));
  EXPECT_TRUE(Game->PointerGrabbed()) << "full screen again without the grab";

  Game->Key(XK_F11);
  ASSERT_TRUE(WaitForGameWindow(kDefaultWindow));
  Game->Key(XK_Escape);
  std::this_thread::sleep_for(Ms(300));
  Game->Key(XK_Escape);
  ASSERT_EQ(Game->WaitGameExit(Ms(5000)), 0);
  Game->LaunchGame();
  EXPECT_TRUE(WaitForGameWindow(kDefaultWindow)) << "the next run is not in a window";
}

// --windowed starts in a window; the place and size the player gives it are the next
// run's, and the frame is fitted to each.
TEST_P(Desktop, AWindowComesBackWhereThePlayerLeftIt) {
  SessionOptions Options{GetParam().Width, GetParam().Height};
  Options.GameArgs = {"--windowed"};
  LaunchOn(Options);
  ASSERT_TRUE(WaitForGameWindow(kDefaultWindow)) << "--windowed gave no window";
  bool Menu = false;
  Game->GrabUntil([&](const Image& S) { return IsMenu(InWindow(S, kDefaultWindow)); }, Ms(10000),
                  &Menu);
  ASSERT_TRUE(Menu) << "no menu in the window";

  const Box Moved{60, 50, 640, 480};  // the frame's own shape: no bars
  Game->PlaceGameWindow(Moved);
  ASSERT_TRUE(WaitForGameWindow(Moved));
  bool Fits = false;
  Last =
      Game->GrabUntil([&](const Image& S) { return IsMenu(Resized(S, Moved, Where->R, Where->B)); },
                      Ms(3000), &Fits);
  EXPECT_TRUE(Fits) << "the menu does not fit the resized window";
  Game->Key(XK_Escape);
  ASSERT_EQ(Game->WaitGameExit(Ms(5000)), 0);

  Game->LaunchGame();
  EXPECT_TRUE(WaitForGameWindow(Moved)) << "the window did not come back where it was left";
  Last =
      Game->GrabUntil([&](const Image& S) { return IsMenu(Resized(S, Moved, Where->R, Where->B)); },
                      Ms(10000), &Fits);
  EXPECT_TRUE(Fits) << "no menu in the window";
}

INSTANTIATE_TEST_SUITE_P(Desktop, Desktop, ::testing::Values(Screen{1024, 768}),
                         [](const ::testing::TestParamInfo<Screen>& Info) {
                           return SizeName(Info.param);
                         });

INSTANTIATE_TEST_SUITE_P(Screens, LargeScreen,
                         ::testing::Values(Screen{3840, 2160, 2}, Screen{3840, 2160, 2, "RENDER"},
                                           Screen{3840, 2160, 2, "MIT-SHM"},
                                           Screen{2560, 1600, 2, "", 192}),
                         [](const ::testing::TestParamInfo<Screen>& Info) {
                           return SizeName(Info.param);
                         });

INSTANTIATE_TEST_SUITE_P(Screens, Play,
                         ::testing::Values(Screen{1024, 768}, Screen{1920, 1080},
                                           Screen{2560, 1080}, Screen{3840, 2160, 2}),
                         [](const ::testing::TestParamInfo<Screen>& Info) {
                           return SizeName(Info.param);
                         });

}  // namespace
}  // namespace e2e
