// The game played as a player would: the real binary in an Xvfb of its own, the mouse and
// keyboard through XTest, the screen through screenshots and the sound through the audio
// SDL's disk driver writes.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Harness.h"
#include "Scene.h"

namespace e2e {
namespace {

constexpr uint32_t kKeyColour = 0xFF00FF;
constexpr unsigned kLeftButton = 1;
constexpr unsigned kRightButton = 3;

// A 24-bit bottom-up BMP from the game's generated media.
Image LoadBmp(const std::string& Name) {
  const auto Path = std::filesystem::path(WV_E2E_GAME).parent_path() / "MEDIA" / "GFX" / Name;
  std::ifstream In(Path, std::ios::binary);
  std::vector<unsigned char> Bytes((std::istreambuf_iterator<char>(In)),
                                   std::istreambuf_iterator<char>());
  Image Out;
  if (Bytes.size() < 54 || Bytes[0] != 'B' || Bytes[28] != 24) return Out;
  auto Word = [&](size_t At) {
    return int32_t(Bytes[At] | Bytes[At + 1] << 8 | Bytes[At + 2] << 16 | Bytes[At + 3] << 24);
  };
  const int32_t Offset = Word(10), W = Word(18), H = Word(22);
  const size_t Stride = (size_t(W) * 3 + 3) / 4 * 4;
  if (Bytes.size() < size_t(Offset) + Stride * size_t(std::abs(H))) return Out;
  Out.Width = W;
  Out.Height = std::abs(H);
  for (int Y = 0; Y < Out.Height; ++Y) {
    const size_t Row = size_t(Offset) + Stride * size_t(H > 0 ? Out.Height - 1 - Y : Y);
    for (int X = 0; X < W; ++X) {
      const unsigned char* P = &Bytes[Row + size_t(X) * 3];
      Out.Pixels.push_back(uint32_t(P[2]) << 16 | uint32_t(P[1]) << 8 | P[0]);
    }
  }
  return Out;
}

// The share of a sprite's opaque pixels that the screen shows unchanged at (X, Y).
double MatchSprite(const Image& Screen, const Image& Sprite, int X, int Y) {
  int Opaque = 0, Equal = 0;
  for (int Sy = 0; Sy < Sprite.Height; ++Sy) {
    for (int Sx = 0; Sx < Sprite.Width; ++Sx) {
      const uint32_t P = Sprite.At(Sx, Sy);
      if (P == kKeyColour) continue;
      ++Opaque;
      if (X + Sx >= Screen.Width || Y + Sy >= Screen.Height) continue;
      const uint32_t Q = Screen.At(X + Sx, Y + Sy);
      Equal += std::abs(Red(Q) - Red(P)) <= 8 && std::abs(Green(Q) - Green(P)) <= 8 &&
               std::abs(Blue(Q) - Blue(P)) <= 8;
    }
  }
  return Opaque == 0 ? 0.0 : double(Equal) / Opaque;
}

double Share(int Count, const Box& Area) { return double(Count) / double(Area.W * Area.H); }

bool Bright(uint32_t P) { return Luma(P) > 150; }
bool Dark(uint32_t P) { return Luma(P) < 70; }
bool SkyBlue(uint32_t P) { return Blue(P) > Red(P) + 40 && Blue(P) > Green(P); }
bool GrassGreen(uint32_t P) { return Green(P) > Red(P) && Green(P) > Blue(P); }
bool EarthBrown(uint32_t P) { return Red(P) > Blue(P) + 20 && Red(P) >= Green(P); }
bool Black(uint32_t P) { return P == 0; }

struct Screen {
  int Width;
  int Height;
};

std::string SizeName(const Screen& S) {
  return std::to_string(S.Width) + "x" + std::to_string(S.Height);
}

void PrintTo(const Screen& S, std::ostream* Out) { *Out << SizeName(S); }

class Play : public ::testing::TestWithParam<Screen> {
 protected:
  void Launch(const std::string& AudioDriver = "disk") {
    Game = std::make_unique<Session>(
        SessionOptions{GetParam().Width, GetParam().Height, AudioDriver});
    Where = std::make_unique<Layout>(GetParam().Width, GetParam().Height);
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

  bool IsMenu(const Image& Shot) const {
    for (int I = 0; I < 8; ++I) {
      const Box L = Where->Letter(I);
      if (Share(CountIf(Shot, L, Bright), L) < 0.08) return false;
    }
    const Box Banner = Where->Banner();
    const Box Backdrop = Where->MenuBackdrop();
    return Share(CountIf(Shot, Banner, Bright), Banner) > 0.03 &&
           Share(CountIf(Shot, Backdrop, Dark), Backdrop) > 0.9;
  }

  bool IsPlayfield(const Image& Shot) const {
    const Box SkyTop{0, 0, Where->R, 20};
    const Box Bar = Where->Bar();
    return Share(CountIf(Shot, SkyTop, SkyBlue), SkyTop) > 0.9 &&
           Share(CountIf(Shot, Where->Grass(), GrassGreen), Where->Grass()) > 0.5 &&
           Share(CountIf(Shot, Where->Ground(), EarthBrown), Where->Ground()) > 0.5 &&
           MatchSprite(Shot, BarPicture, Bar.X, Bar.Y) > 0.6;
  }

  int Shells(const Image& Shot) const {
    int Count = 0;
    for (int I = 0; I < 3; ++I) {
      const Box S = Where->ShotIcon(I);
      Count += MatchSprite(Shot, ShellPicture, S.X, S.Y) > 0.9;
    }
    return Count;
  }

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
    Found.erase(std::remove_if(Found.begin(), Found.end(),
                               [](const Blob& B) { return B.Pixels < 250; }),
                Found.end());
    return Found;
  }

  std::unique_ptr<Session> Game;
  std::unique_ptr<Layout> Where;
  Image Last;
  Image BarPicture = LoadBmp("Barre.bmp");
  Image ShellPicture = LoadBmp("Balle.bmp");
  Image KillPicture = LoadBmp("LittleDuck.bmp");
  size_t ClickedAtFrame = 0;
  int CursorX = 0;
  int CursorY = 0;
};

TEST_P(Play, MenuAppearsWithTitleBannerAndTune) {
  Launch();
  bool Menu = false;
  Last = WaitForMenu(Ms(10000), &Menu);
  const auto Elapsed =
      std::chrono::duration_cast<Ms>(Clock::now() - Game->LaunchedAt()).count();
  ASSERT_TRUE(Menu) << "no menu";
  // Two seconds on a machine with a core to spare; a machine already busier than its
  // cores stretches every start in proportion, so the limit follows the load.
  double Load = 0;
  getloadavg(&Load, 1);
  const double Busy = std::max(1.0, Load / std::max(1u, std::thread::hardware_concurrency()));
  const auto Limit = static_cast<long long>(2000 * Busy);
  EXPECT_LE(Elapsed, Limit) << "the menu took " << Elapsed << " ms to appear (load " << Load
                            << ")";
  EXPECT_EQ(CountIf(Last, Box{0, 0, Where->R, Where->B}, [](uint32_t P) { return P == kKeyColour; }),
            0)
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
  const double ThumpBefore = LoudestLow(ShotFrame - FramesFor(Ms(500)), ShotFrame - FramesFor(Ms(50)));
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
  auto Killed = [&](const Image& S) { return MatchSprite(S, KillPicture, Marker.X, Marker.Y) > 0.7; };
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
    const Image Lit = Game->GrabUntil(Shown, Ms(1500), &On);
    EXPECT_TRUE(On) << What << " not shown";
    Game->Key(Key);
    Game->GrabUntil([&](const Image& S) { return Same(S, Field, Area); }, Ms(1500), &Off);
    EXPECT_TRUE(Off) << What << " not undone";
    return Lit;
  };
  Toggle(XK_F1, [&](const Image& S) { return CountDifferent(S, Field, Fps) > 30; }, Fps,
         "frame rate");
  Toggle(XK_F3, [&](const Image& S) { return CountDifferent(S, Field, CrownTop) > Crown.W / 3; },
         CrownTop, "sprite outlines");
  const int BlackBefore = CountIf(Field, Crown, Black);
  Last = Toggle(XK_F2, [&](const Image& S) { return CountIf(S, Crown, Black) > BlackBefore + 1000; },
                Crown, "opaque drawing");
  EXPECT_EQ(CountIf(Last, Box{0, 0, Where->R, Where->B}, [](uint32_t P) { return P == kKeyColour; }),
            0);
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
  // Both fly: between two looks 150 ms apart each has moved. A duck may pass behind
  // the tree or cross the other one, so a few looks are allowed.
  int Moved = 0;
  for (int Look = 0; Look < 10 && Moved < 2; ++Look) {
    std::this_thread::sleep_for(Ms(150));
    const std::vector<Blob> After = Ducks(Game->Grab(), Sky);
    Moved = 0;
    for (const Blob& B : Seen) {
      double Nearest = 1e9;
      for (const Blob& A : After) Nearest = std::min(Nearest, std::hypot(A.CenterX - B.CenterX, A.CenterY - B.CenterY));
      Moved += Nearest > 2.0 && Nearest < 200.0;
    }
    if (After.size() >= 2) Seen = After;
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
  ASSERT_GE(Audio.size() / 2, ShotFrame + FramesFor(Ms(1000))) << "the audio device wrote too little";
  const auto FullScale = std::count_if(Audio.begin(), Audio.end(),
                                       [](int16_t S) { return S == 32767 || S == -32768; });
  RecordProperty("full_scale_samples", int(FullScale));
  EXPECT_EQ(FullScale, 0) << "of " << Audio.size() << " samples";
  EXPECT_GT(LowRms(Audio, ShotFrame, FramesFor(Ms(400))), 300.0) << "the shots were not heard";
}

INSTANTIATE_TEST_SUITE_P(Screens, Play,
                         ::testing::Values(Screen{1024, 768}, Screen{1920, 1080}),
                         [](const ::testing::TestParamInfo<Screen>& Info) {
                           return SizeName(Info.param);
                         });

}  // namespace
}  // namespace e2e
