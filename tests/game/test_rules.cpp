// Whole games played headless through the form's own events and ticks: the menu's
// buttons, rounds and waves, shots, the end of a wave, perfect rounds, game over and
// Esc. The folder holds no pictures and, unless a test writes them, no sounds: every
// sound is silent and counts as ended at once, so the dog moves on as soon as its
// animation allows and a game takes a few thousand ticks.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Fixtures.h"
#include "actors/uDog.h"
#include "actors/uDuck.h"
#include "sprites/uExplosion.h"
#include "sprites/uSign.h"

namespace {

using namespace wv;
using platform::TShiftState;

// These are the sets of buttons held, passed to MouseDown. In the menu the left set starts a game
// with one duck per wave and the right set one with two.
constexpr TShiftState kLeft{.Left = true};
constexpr TShiftState kRight{.Right = true};

class RulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed is shared state that outlives a test, so without this reset the random draws would
    // depend on which tests ran before. The first-duck test expects EscapeAfter to be exactly 10
    // and relies on it.
    RandSeed = 0;  // as at the program's start
    App.CreateForm(DuckForm);
  }

  TDuckForm& Form() { return *DuckForm; }

  // Collects sprites in list order. The cast also accepts derived classes, so asking for TSprite
  // gives every live sprite. A killed sprite can stay in the list with Dead set, hence the second
  // check.
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> Found;
    for (int32_t I = 0; I < SpriteEngine->Count(); ++I) {
      auto* S = dynamic_cast<T*>(SpriteEngine->Sprites.Items(I));
      if (S && !S->Dead) Found.push_back(S);
    }
    return Found;
  }
  std::vector<TSprite*> WithId(int32_t Id) {
    std::vector<TSprite*> Found;
    for (TSprite* S : All<TSprite>()) {
      if (S->Id == Id) Found.push_back(S);
    }
    return Found;
  }
  std::vector<TSign*> Signs(uint8_t Kind) {
    std::vector<TSign*> Found;
    for (TSign* S : All<TSign>()) {
      if (S->Kind == Kind) Found.push_back(S);
    }
    return Found;
  }

  // Text for the failure message of TickUntil: the position, direction, edge zone and air time of
  // each live duck, which shows why a wait got stuck.
  std::string DuckStates() {
    std::string Out;
    for (TDuck* D : All<TDuck>()) {
      Out += "; duck at " + std::to_string(D->X) + "," + std::to_string(D->Y) + " dir " +
             std::to_string(D->Direction) + " edge " + std::to_string(D->Edge) + " air " +
             std::to_string(D->AirTime) + "/" + std::to_string(D->EscapeAfter);
    }
    return Out;
  }

  // Ticks until Done holds; fails the test after Limit ticks.
  void TickUntil(const std::function<bool()>& Done, int Limit = 5000) {
    // The condition is tested before each tick, so one that already holds costs no tick. FAIL
    // returns from this helper alone and the calling test runs on, which is why PlayRound checks
    // for failures itself.
    for (int I = 0; I < Limit; ++I) {
      if (Done()) return;
      App.Tick();
    }
    FAIL() << "condition not reached in " << Limit << " ticks; state " << int(Form().State)
           << ", shots " << Form().Shots << ", ducks " << All<TDuck>().size() << ", launched "
           << Form().DucksLaunched << ", in flight " << Form().DucksInFlight << DuckStates();
  }
  // Returns at once when a wave is already running. To wait for the next wave, a caller must first
  // tick until the state has left gsShooting.
  void WaitForWave() {
    TickUntil([this] { return Form().State == gsShooting; });
  }
  // Aims at the duck and fires; the next tick's hit test finds it.
  void Shoot(const TDuck& Duck) {
    // Thirty pixels right and down of the corner lies inside a duck's 76 by 74 frame.
    App.MouseMove(Duck.X + 30, Duck.Y + 30);
    App.MouseDown(kLeft);
  }
  // Shoots every duck of the wave once it flies well inside the playfield (a duck hit
  // at an edge or over the ground flies on), one per tick since the hit test looks at
  // where the cursor is at the tick, and waits until all of them fall.
  void ShootEveryDuck() {
    // On the 480-pixel screen GroundTop is 375, so the margin below asks for a duck whose bottom
    // is above 345. With a height of 74 that means Y under 271.
    const int32_t GroundTop = SpriteEngine->Area.Bottom - 105;
    // This condition also acts: TickUntil calls it once before each tick, and the Fired flag
    // limits each call to one shot. With no live duck left it holds at once.
    TickUntil([&] {
      bool AllDown = true;
      bool Fired = false;
      for (TDuck* Duck : All<TDuck>()) {
        if (Duck->Direction == dirFalling) continue;
        AllDown = false;
        const bool Clear = Duck->Edge == edInside && Duck->Y + Duck->FrameHeight < GroundTop - 30;
        // A duck already hit but not yet falling has a direction of dirShotA or above. It still
        // delays the end of the wait but gets no second shot. With no shots left, a flying duck is
        // waited for until it leaves the list.
        if (!Fired && Duck->Direction < dirShotA && Clear && Form().Shots > 0) {
          Shoot(*Duck);
          Fired = true;
        }
      }
      return AllDown;
    });
  }
  // Makes every flying duck overstay, so it flies away at once; it is first brought
  // away from the sides, where an escape only begins from the inside zone in play.
  void SendDucksAway() {
    // Only changes the ducks' fields. The escape itself happens in the ticks that the caller runs
    // afterwards.
    for (TDuck* Duck : All<TDuck>()) {
      Duck->SetPosition(SpriteEngine->Area.Right / 2, Duck->Y);
      Duck->Edge = edInside;
      Duck->AirTime = Duck->EscapeAfter + 1;
    }
  }
  // Plays waves until the round ends, shooting the ducks of the first Hits waves.
  void PlayRound(int HitWaves) {
    // Ends when the round number changes or the game is over. PlayRound(2) in a one-duck round
    // shoots the ducks of waves 0 and 1 and lets those of the other eight go.
    const int32_t StartRound = Form().Round;
    for (int Wave = 0; Form().Round == StartRound && Form().State != gsGameOver; ++Wave) {
      // Without this exit a wait that failed would be repeated wave after wave, up to 5000 ticks
      // each time, since neither the round nor the state need ever change.
      if (HasFatalFailure() || HasNonfatalFailure()) return;
      WaitForWave();
      if (Wave < HitWaves) {
        ShootEveryDuck();
      } else {
        SendDucksAway();
      }
      // Two waits, because the round number and game over are settled only once the wave's result
      // is done. The loop's condition must not be read before that.
      TickUntil([&] { return Form().State != gsShooting; });
      TickUntil([&] { return Form().State != gsWaveResult; });
    }
  }

  // Declared before App, so the folder is set up before the application exists and goes away after
  // it.
  wvtest::TempDirFixture Dir;
  platform::THeadlessApp App{640, 480};
};

TEST_F(RulesTest, LeftPressInTheMenuStartsAOneDuckGame) {
  App.MouseDown(kLeft);
  EXPECT_EQ(Form().State, gsRoundIntro);
  EXPECT_FALSE(Form().TwoDucks);
  EXPECT_EQ(Form().Round, 1);
  EXPECT_EQ(Form().Score, 0);
  EXPECT_EQ(Form().KillsRequired, 2);
  // The gauge slots carry the same id as the kill markers, so before the first kill this counts
  // just the two slots.
  EXPECT_EQ(WithId(idRoundMarker).size(), 2u);
  EXPECT_EQ(Signs(skRound).size(), 1u);
  ASSERT_EQ(All<TDog>().size(), 1u);
  EXPECT_EQ(All<TDog>()[0]->State, dsWalk);
}

TEST_F(RulesTest, FirstDuckOfTheRunStartsAtXZeroOnTheGrassLine) {
  App.MouseDown(kLeft);
  WaitForWave();
  const auto Ducks = All<TDuck>();
  ASSERT_EQ(Ducks.size(), 1u);
  EXPECT_EQ(Ducks[0]->Kind, dkBlue);
  EXPECT_EQ(Ducks[0]->EscapeAfter, 10);
  EXPECT_EQ(Form().Shots, 3);
  EXPECT_EQ(WithId(idShotIcon).size(), 3u);
  // Its first move may have taken it a step; it was created at X 0.
  EXPECT_LE(std::abs(Ducks[0]->X), 10);
  // The grass line is 480 - 105 - 74 = 301: the screen's height less the ground and the duck. The
  // tolerance of 10 covers a first step.
  EXPECT_LE(std::abs(Ducks[0]->Y - (480 - 105 - 74)), 10);
}

TEST_F(RulesTest, ShotsRunOutAfterThreePresses) {
  App.MouseDown(kLeft);
  WaitForWave();
  App.MouseMove(5, 5);  // far from the duck
  // The fourth press finds no shot left and adds no explosion. No tick runs between the presses,
  // so all three explosions are still there to count.
  for (int Press = 1; Press <= 4; ++Press) App.MouseDown(kLeft);
  EXPECT_EQ(Form().Shots, 0);
  EXPECT_EQ(All<TExplosion>().size(), 3u);
  EXPECT_TRUE(WithId(idShotIcon).empty());
  EXPECT_EQ(Form().State, gsShooting) << "the wave goes on until its ducks are gone";
}

TEST_F(RulesTest, PressesInStatesThatDoNotTakeThemDoNothing) {
  App.MouseDown(kLeft);
  ASSERT_EQ(Form().State, gsRoundIntro);
  App.MouseDown(kLeft);
  App.MouseDown(kRight);
  App.MouseDown(TShiftState{.Middle = true});
  EXPECT_TRUE(All<TExplosion>().empty());
  WaitForWave();
  App.MouseDown(kRight);
  App.MouseDown(TShiftState{});
  EXPECT_EQ(Form().Shots, 3);
  SendDucksAway();
  TickUntil([&] { return Form().State == gsWaveResult; });
  App.MouseDown(kLeft);
  EXPECT_TRUE(All<TExplosion>().empty());
  EXPECT_EQ(Form().Shots, 3);
}

TEST_F(RulesTest, ARightPressWithTheLeftButtonHeldCountsAsLeft) {
  // The button argument names the right button, but the held set contains the left one, and that
  // set decides: one duck in the menu, and a shot fired in the wave.
  App.MouseDown(TShiftState{.Left = true, .Right = true}, platform::TMouseButton::mbRight);
  EXPECT_FALSE(Form().TwoDucks);
  WaitForWave();
  App.MouseDown(TShiftState{.Left = true, .Right = true}, platform::TMouseButton::mbRight);
  EXPECT_EQ(Form().Shots, 2);
}

TEST_F(RulesTest, ShotDuckEndsTheWaveWithAMarkerAndTheDogHoldingIt) {
  App.MouseDown(kLeft);
  WaitForWave();
  ShootEveryDuck();
  EXPECT_GT(Form().Score, 0);
  TickUntil([&] { return Form().State == gsWaveResult; });
  EXPECT_EQ(Form().RoundKills, 1);
  const auto Dogs = All<TDog>();
  ASSERT_EQ(Dogs.size(), 1u);
  EXPECT_EQ(Dogs[0]->State, dsOneDuck);
  const auto Markers = WithId(idRoundMarker);
  ASSERT_EQ(Markers.size(), 3u) << "two gauge slots and one marker";
  // The marker comes last in the list, after the two slots. It stands at 181, one pixel right of
  // the first slot at 180.
  EXPECT_EQ(Markers.back()->X, Form().Bar->X + 181);
  EXPECT_EQ(Form().ScoreText->Text, std::to_string(Form().Score));
}

TEST_F(RulesTest, MissedWaveMakesTheDogLaugh) {
  App.MouseDown(kLeft);
  WaitForWave();
  SendDucksAway();
  TickUntil([&] { return Form().State == gsWaveResult; });
  ASSERT_EQ(All<TDog>().size(), 1u);
  EXPECT_EQ(All<TDog>()[0]->State, dsLaugh);
  EXPECT_EQ(Form().RoundKills, 0);
}

TEST_F(RulesTest, OneDuckRoundHasTenWavesAndTwoDuckRoundFive) {
  for (const bool Two : {false, true}) {
    App.MouseDown(Two ? kRight : kLeft);
    int Waves = 0;
    // Every duck is shot, so the round is passed and its number moves to 2, which ends the loop.
    // Both games offer ten ducks: ten waves of one or five waves of two.
    while (Form().Round == 1) {
      WaitForWave();
      ++Waves;
      EXPECT_EQ(int(All<TDuck>().size()), Two ? 2 : 1);
      ShootEveryDuck();
      TickUntil([&] { return Form().State != gsShooting; });
      TickUntil([&] { return Form().State != gsWaveResult; });
    }
    EXPECT_EQ(Waves, Two ? 5 : 10);
    App.KeyDown(platform::VK_ESCAPE);
  }
}

TEST_F(RulesTest, PerfectRoundAddsTheBonusAtOnceWithBothSigns) {
  App.MouseDown(kRight);
  PlayRound(5);
  ASSERT_EQ(Form().Round, 2);
  EXPECT_EQ(Form().State, gsRoundIntro);
  EXPECT_GE(Form().Score, 10000);
  EXPECT_EQ(Form().ScoreText->Text, std::to_string(Form().Score));
  ASSERT_EQ(Signs(skPerfect).size(), 1u);
  ASSERT_EQ(Signs(skRound).size(), 1u);
  EXPECT_EQ(Signs(skPerfect)[0]->Y, 64);
  EXPECT_EQ(Signs(skRound)[0]->Y, 128);
  EXPECT_EQ(Signs(skRound)[0]->X, 640 / 2 - 64);
  EXPECT_EQ(Form().KillsRequired, 3);
  // Round 2 asks for three kills. Had round 1 left its two slots and ten markers behind, the count
  // would be 15.
  EXPECT_EQ(WithId(idRoundMarker).size(), 3u) << "the old markers and slots are gone";
}

TEST_F(RulesTest, PassedRoundWithoutPerfectGivesNoBonus) {
  App.MouseDown(kLeft);
  // Two kills are just what round 1 requires, so this is the narrowest pass.
  PlayRound(2);
  EXPECT_EQ(Form().Round, 2);
  EXPECT_LT(Form().Score, 10000);
  EXPECT_TRUE(Signs(skPerfect).empty());
}

TEST_F(RulesTest, RoundThatFallsShortEndsTheGameAtItsEndOnlyOnce) {
  App.MouseDown(kLeft);
  for (int Wave = 0; Wave < 10; ++Wave) {
    EXPECT_NE(Form().State, gsGameOver) << "not before the round's end, wave " << Wave;
    WaitForWave();
    // One kill against the two required. The waves are played here rather than by PlayRound so
    // that the state can be checked before each of them.
    if (Wave == 0) {
      ShootEveryDuck();
    } else {
      SendDucksAway();
    }
    TickUntil([&] { return Form().State != gsShooting; });
    TickUntil([&] { return Form().State != gsWaveResult; });
  }
  EXPECT_EQ(Form().State, gsGameOver);
  EXPECT_EQ(Signs(skGameOver).size(), 1u);
  int Pictures = 0;
  for (TSprite* S : All<TSprite>()) {
    // The exact type is compared because All also returns derived sprites, which might share this
    // width.
    if (S->FrameWidth == 124 && typeid(*S) == typeid(TSprite)) {
      ++Pictures;
      EXPECT_EQ(S->FirstFrame, 9);
      EXPECT_EQ(S->LastFrame, 10);
      EXPECT_EQ(S->Z, 3);
      EXPECT_EQ(S->X, 640 / 2 - 62);
      EXPECT_EQ(S->Y, 480 - 104 - 125);
    }
  }
  EXPECT_EQ(Pictures, 1);
  Form().GameOver();
  EXPECT_EQ(Signs(skGameOver).size(), 1u) << "a second GameOver does nothing";
  App.MouseDown(kLeft);
  EXPECT_EQ(Form().State, gsGameOver);
  App.Tick(200);
  EXPECT_EQ(Form().State, gsGameOver);
}

TEST_F(RulesTest, GamePastRoundTenKeepsBrownDucksFlying) {
  App.MouseDown(kLeft);
  Form().Round = 10;  // the round intro of round 10
  // The press has already set up round 1 with two kills required, so changing Round alone would
  // leave that number behind.
  Form().KillsRequired = 10;
  PlayRound(10);
  ASSERT_EQ(Form().Round, 11);
  EXPECT_EQ(Form().KillsRequired, 10);
  WaitForWave();
  ASSERT_EQ(All<TDuck>().size(), 1u);
  EXPECT_EQ(All<TDuck>()[0]->Kind, dkBrown);
  PlayRound(10);
  EXPECT_EQ(Form().Round, 12);
  EXPECT_EQ(WithId(idRoundMarker).size(), 10u);
}

TEST_F(RulesTest, DuckKindFollowsTheRound) {
  const struct {
    int32_t Round;
    uint8_t Kind;
  } Cases[] = {{1, dkBlue}, {2, dkBlue}, {3, dkBlack}, {6, dkBlack}, {7, dkBrown}, {10, dkBrown}};
  for (const auto& C : Cases) {
    App.MouseDown(kLeft);
    // The change is made during the round intro, before the duck is created, so the duck takes its
    // kind from the new number. The cases sit on both sides of the changes at rounds 3 and 7.
    Form().Round = C.Round;
    WaitForWave();
    ASSERT_FALSE(All<TDuck>().empty());
    EXPECT_EQ(All<TDuck>()[0]->Kind, C.Kind) << "round " << C.Round;
    App.KeyDown(platform::VK_ESCAPE);
  }
}

TEST_F(RulesTest, KillsRequiredRisesToTen) {
  const struct {
    int32_t Round;
    int32_t Required;
  } Cases[] = {{1, 2}, {2, 3}, {8, 9}, {9, 10}, {15, 10}};
  for (const auto& C : Cases) {
    App.MouseDown(kLeft);
    // StartRound moves to the next round itself, so the number is set one lower. The requirement
    // is the round plus one, held at ten: 8 gives 9, 9 gives 10, and 15 still gives 10.
    Form().Round = C.Round - 1;
    Form().StartRound();
    EXPECT_EQ(Form().KillsRequired, C.Required) << "round " << C.Round;
    App.KeyDown(platform::VK_ESCAPE);
  }
}

TEST_F(RulesTest, EscInEveryStateReturnsToTheMenu) {
  // Must begin in the menu, where the press starts a game. The Esc at the end of each pass of the
  // loop brings the form back there.
  const auto Reach = [this](uint8_t Wanted) {
    App.MouseDown(kLeft);
    if (Wanted == gsShooting || Wanted == gsWaveResult) WaitForWave();
    if (Wanted == gsWaveResult) {
      SendDucksAway();
      TickUntil([&] { return Form().State == gsWaveResult; });
    }
    if (Wanted == gsGameOver) Form().GameOver();
  };
  for (const uint8_t State : {gsRoundIntro, gsShooting, gsWaveResult, gsGameOver}) {
    Reach(State);
    ASSERT_EQ(Form().State, State);
    App.KeyDown(platform::VK_ESCAPE);
    EXPECT_EQ(Form().State, gsMenu);
    EXPECT_TRUE(All<TDuck>().empty());
    EXPECT_TRUE(All<TDog>().empty());
    EXPECT_TRUE(All<TSign>().empty());
    EXPECT_EQ(Form().Bar, nullptr);
  }
}

TEST_F(RulesTest, EscDuringAWaveLeavesNoDogToCallNextStep) {
  App.MouseDown(kLeft);
  WaitForWave();
  App.MouseMove(5, 5);
  App.MouseDown(kLeft);
  App.KeyDown(platform::VK_ESCAPE);
  const int32_t Launched = Form().DucksLaunched;
  App.Tick(300);
  EXPECT_EQ(Form().State, gsMenu);
  // A dog left over from the wave could launch another duck within these 300 ticks, and the count
  // would then rise.
  EXPECT_EQ(Form().DucksLaunched, Launched);
  EXPECT_TRUE(All<TExplosion>().empty());
}

TEST_F(RulesTest, NewGameAfterEscStartsAfresh) {
  App.MouseDown(kLeft);
  WaitForWave();
  ShootEveryDuck();
  App.KeyDown(platform::VK_ESCAPE);
  App.MouseDown(kRight);
  EXPECT_TRUE(Form().TwoDucks);
  EXPECT_EQ(Form().Round, 1);
  EXPECT_EQ(Form().Score, 0);
  EXPECT_EQ(Form().RoundKills, 0);
}

}  // namespace
