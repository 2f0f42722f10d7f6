// Long headless play in the build's dist folder, with the generated MEDIA: many games in both
// modes, with random aim, shots that hit, and Esc at random moments. Every time the menu is back
// and its sounds have settled, the sprites and open sound streams must be what the first menu had.
// WV_SOAK_ROUNDS sets the number of games (default 20).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "actors/uDuck.h"
#include "platform/audio/AudioOutput.h"

namespace {

using namespace wv;
using platform::TShiftState;

constexpr TShiftState kLeft{.Left = true};
constexpr TShiftState kRight{.Right = true};
// Landing and game-over sounds are a few seconds long; the menu waits for them this long.
constexpr int kSettleTicks = 1500;

int SoakRounds() {
  const char* Value = std::getenv("WV_SOAK_ROUNDS");
  const int Rounds = Value ? std::atoi(Value) : 0;
  return Rounds > 0 ? Rounds : 20;
}

class SoakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HasMedia = std::filesystem::exists("MEDIA/SND/intro.mp3");
    RandSeed = 0;
    App.CreateForm(DuckForm);
    ASSERT_NE(DuckForm, nullptr);
  }

  TDuckForm& Form() { return *DuckForm; }

  std::vector<TDuck*> LiveDucks() {
    std::vector<TDuck*> Found;
    for (int32_t I = 0; I < SpriteEngine->Count(); ++I) {
      auto* Duck = dynamic_cast<TDuck*>(SpriteEngine->Sprites.Items(I));
      if (Duck && !Duck->Dead && Duck->Direction < dirShotA) Found.push_back(Duck);
    }
    return Found;
  }

  int Uniform(int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(Rng); }
  bool Chance(double P) { return std::bernoulli_distribution(P)(Rng); }

  // One tick of play: the cursor goes to a duck or anywhere, and sometimes fires.
  void PlayTick(double AimAtDucks) {
    const platform::TRect& A = SpriteEngine->Area;
    const std::vector<TDuck*> Ducks = LiveDucks();
    if (!Ducks.empty() && Chance(AimAtDucks)) {
      const TDuck* Duck = Ducks[size_t(Uniform(0, int(Ducks.size()) - 1))];
      App.MouseMove(Duck->X + Duck->FrameWidth / 2, Duck->Y + Duck->FrameHeight / 2);
    } else if (Chance(0.3)) {
      App.MouseMove(Uniform(A.Left, A.Right - 1), Uniform(A.Top, A.Bottom - 1));
    }
    if (Chance(0.08)) App.MouseDown(kLeft);
    App.Tick();
  }

  // Ticks at the menu until the streams are back to Streams; the count of the last tick.
  size_t SettleAtMenu(size_t Streams) {
    size_t Open = platform::audio::OpenStreamCount();
    for (int I = 0; I < kSettleTicks && Open != Streams; ++I) {
      App.Tick();
      ++SettleTicks;
      Open = platform::audio::OpenStreamCount();
    }
    App.Tick();
    return platform::audio::OpenStreamCount();
  }

  // From the menu: a game in a random mode, played until a random Esc or until it is over.
  void PlayOneGame(int Game) {
    const bool TwoDucks = Chance(0.5);
    App.MouseDown(TwoDucks ? kRight : kLeft);
    ASSERT_EQ(Form().TwoDucks, TwoDucks);
    // One game in ten never aims and runs to its end; the others aim and stop at a
    // random moment.
    const bool ToTheEnd = Game % 10 == 9;
    const double Aim = ToTheEnd ? 0.0 : std::uniform_real_distribution<double>(0.2, 0.9)(Rng);
    const int EscAfter = ToTheEnd ? 8000 : Uniform(1, 900);
    int Ticks = 0;
    while (Form().State != gsGameOver && Ticks < EscAfter && !App.Closed()) {
      PlayTick(Aim);
      ++Ticks;
    }
    if (Form().State == gsGameOver) {
      ++GameOvers;
      App.Tick(Uniform(0, 300));
    }
    Kills += Form().Score > 0;
    MaxRound = std::max(MaxRound, Form().Round);
    TotalTicks += Ticks;
    ASSERT_FALSE(App.Closed()) << "game " << Game;
    App.KeyDown(platform::VK_ESCAPE);
    ASSERT_EQ(Form().State, gsMenu) << "game " << Game;
  }

  platform::THeadlessApp App{640, 480};
  std::mt19937 Rng{20240601};
  bool HasMedia = false;
  int GameOvers = 0;
  int Kills = 0;
  int32_t MaxRound = 0;
  long TotalTicks = 0;
  long SettleTicks = 0;
};

TEST_F(SoakTest, ManyGamesReturnToTheMenuWithoutLeaks) {
  App.Tick(100);  // the first menu, its sprites in place and purged
  const size_t BaselineStreams = platform::audio::OpenStreamCount();
  const int32_t BaselineSprites = SpriteEngine->Count();
  if (HasMedia) {
    EXPECT_GE(BaselineStreams, 2u) << "the menu holds the intro and game-over music";
  }
  const int Rounds = SoakRounds();
  for (int Game = 0; Game < Rounds; ++Game) {
    PlayOneGame(Game);
    if (HasFatalFailure()) return;
    ASSERT_EQ(SettleAtMenu(BaselineStreams), BaselineStreams) << "streams after game " << Game;
    ASSERT_EQ(SpriteEngine->Count(), BaselineSprites) << "sprites after game " << Game;
    ASSERT_TRUE(App.Messages().empty()) << App.Messages().front().Text;
  }
  std::printf(
      "soak: %d games, %ld play ticks, %ld settling ticks, %d game overs, %d games with a score, "
      "round %d "
      "reached, %zu streams and %d sprites at the menu%s\n",
      Rounds, TotalTicks, SettleTicks, GameOvers, Kills, MaxRound, BaselineStreams, BaselineSprites,
      HasMedia ? "" : " (no MEDIA: silent and without pictures)");
  EXPECT_GT(Kills, 0) << "no game scored a hit";
  if (Rounds >= 10) {
    EXPECT_GT(GameOvers, 0) << "no game ran to its end";
  }
}

}  // namespace
