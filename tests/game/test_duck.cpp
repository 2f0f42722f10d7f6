// The duck inside a headless engine: kinds, directions, edge and ground reactions,
// scoring, fall, landing, escape and the lifetime of its points text. Tests run in a
// folder without MEDIA unless they write the sounds they need, so a missing sound is
// silent and counts as stopped at once.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "actors/uDuck.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/Mp3Decoder.h"
#include "sprites/uGround.h"
#include "sprites/uSign.h"

namespace {

using namespace wv;

// The game's generator, replayed from a seed the test chooses.
struct TLocalRandom {
  // State of the generator. Unsigned arithmetic wraps modulo 2^32, which the replay relies on to
  // stay in step with RandSeed.
  uint32_t Seed;
  int32_t Next(int32_t N) {
    Seed = Seed * 134775813u + 1u;
    // Scales the 32-bit state to 0..N-1 by keeping the high half of a 64-bit product. From Seed 0
    // the new state is 1, so the first draw is 0 for any positive N.
    return int32_t((uint64_t(Seed) * uint64_t(uint32_t(N))) >> 32);
  }
};

// The first seed whose coming draws satisfy Wanted.
template <class F>
uint32_t FindSeed(F&& Wanted) {
  // There is no upper bound: a predicate that no seed satisfies makes this loop forever. Each
  // candidate gets a fresh generator, so Wanted may stop drawing as soon as one draw is wrong.
  for (uint32_t Seed = 0;; ++Seed) {
    TLocalRandom R{Seed};
    if (Wanted(R)) return Seed;
  }
}

// The result is the state before the draw, so it is assigned to RandSeed right before the call
// that should draw Value.
uint32_t SeedDrawing(int32_t N, int32_t Value) {
  return FindSeed([&](TLocalRandom& R) { return R.Next(N) == Value; });
}

// The state advances the same way whatever the range, so the 2 passed to Next is arbitrary.
// Comparing the result with RandSeed shows how many draws the code under test made.
uint32_t SeedAfterDraws(uint32_t Seed, int32_t Draws) {
  TLocalRandom R{Seed};
  for (int32_t I = 0; I < Draws; ++I) R.Next(2);
  return R.Seed;
}

// Top of the ground tiles, 663. A duck 74 high touches them once its Y is past 589.
constexpr int32_t kGroundTop = 768 - 105;
constexpr int32_t kDuckHeight = 74;

class DuckTest : public wvtest::EngineFixture {
 protected:
  // Escapes only when a test lowers EscapeAfter.
  TDuck* AddDuck(uint8_t Kind = dkBlue, int32_t X = 400, int32_t Y = 300) {
    // The engine takes ownership, so the returned pointer is good only until the duck is purged;
    // tests that run past that point hold a LifeToken instead.
    TDuck* Duck = Engine->Add(std::make_unique<TDuck>(Kind, X, Y));
    Duck->EscapeAfter = 1000;
    // Creating a duck does not count it, so the helper does. Landing and escape each take one off
    // again.
    ++Form->DucksInFlight;
    return Duck;
  }
  TGround* AddGround(int32_t X, int32_t Y = kGroundTop) {
    return Engine->Add(std::make_unique<TGround>(X, Y));
  }
  void Aim(const TDuck& Duck, bool Live = true) {
    // The offset of 30 lies well inside the 76 by 74 frame. The hit is tested before the duck
    // takes its step, so aiming at the current position is enough for the next Move.
    GameCursor->SetPosition(Duck.X + 30, Duck.Y + 30);
    GameCursor->ShotActive = Live;
  }
  template <class T>
  std::vector<T*> SpritesOf() const {
    std::vector<T*> Found;
    for (int32_t I = 0; I < Engine->Count(); ++I) {
      // The cast also accepts classes derived from T, unlike the duck's own ground test, which
      // wants the exact class.
      if (auto* S = dynamic_cast<T*>(Engine->Sprites.Items(I))) Found.push_back(S);
    }
    return Found;
  }
  int32_t IndexOf(const TSprite* Sprite) const {
    for (int32_t I = 0; I < Engine->Count(); ++I) {
      if (Engine->Sprites.Items(I) == Sprite) return I;
    }
    return -1;
  }
  // Counts list entries rather than stopping at the first, so a sprite handed to the engine twice
  // shows up as 2.
  int32_t Occurrences(const TSprite* Sprite) const {
    int32_t N = 0;
    for (int32_t I = 0; I < Engine->Count(); ++I) N += Engine->Sprites.Items(I) == Sprite;
    return N;
  }
  // Engine-level freeing in one pass, as a scene change or the shutdown does it.
  void FreeEverything(int Way) {
    // Way 0 kills all sprites, 1 clears the list and 2 destroys the engine itself. The last two
    // also null the globals, so that none of them keeps pointing at what has just been released.
    if (Way == 0) Engine->KillAll();
    if (Way == 1) {
      Engine->Clear(true);
      GameCursor = nullptr;
    }
    if (Way == 2) {
      Engine.reset();
      SpriteEngine = nullptr;
      GameCursor = nullptr;
    }
  }

  // As a member of the derived class it is built after the engine fixture and removed before it.
  // Sound paths such as MEDIA/SND/CanardSol.mp3 are written relative to this folder.
  wvtest::TempDirFixture Dir;
};

// ---------------------------------------------------------------------------
// Creation

TEST_F(DuckTest, KindsSetSpeedPointsEscapeAndAHiddenPointsTextKeptByTheDuck) {
  struct TCase {
    uint8_t Kind;
    int32_t FlySpeed, Points, EscapeAfter;
  };
  const uint32_t Seed = 987654321;
  // Blue ducks draw their limit from 10 to 14; the other kinds have a fixed one. With this seed
  // the draw is 3, giving 13.
  const int32_t BlueEscape = TLocalRandom{Seed}.Next(5) + 10;
  for (const TCase& C :
       {TCase{dkBlue, 7, 50, BlueEscape}, TCase{dkBlack, 8, 75, 10}, TCase{dkBrown, 10, 100, 5}}) {
    SCOPED_TRACE(int(C.Kind));
    // Set again for each kind because creating a duck changes the generator's state; the blue case
    // needs its first draw to come from Seed.
    RandSeed = Seed;
    // This duck lives on the stack and never enters the engine, so its points text has no other
    // owner than the duck.
    TDuck Duck(C.Kind, 120, 340);
    EXPECT_EQ(Duck.Kind, C.Kind);
    EXPECT_EQ(Duck.FlySpeed, C.FlySpeed);
    EXPECT_EQ(Duck.Points, C.Points);
    EXPECT_EQ(Duck.EscapeAfter, C.EscapeAfter);
    EXPECT_EQ(Duck.FrameWidth, 76);
    EXPECT_EQ(Duck.FrameHeight, kDuckHeight);
    EXPECT_EQ(Duck.X, 120);
    EXPECT_EQ(Duck.Y, 340);
    EXPECT_EQ(Duck.Z, 1);
    EXPECT_EQ(Duck.AirTime, 0);
    EXPECT_EQ(Duck.InsideTicks, 0);
    EXPECT_EQ(Duck.Edge, edInside);
    ASSERT_NE(Duck.PointsText, nullptr);
    EXPECT_EQ(Duck.PointsText->Text, "X000X");
    EXPECT_EQ(Duck.PointsText->Color, platform::clWhite);
    EXPECT_FALSE(Duck.PointsText->Visible);
    EXPECT_EQ(Duck.PointsText->Z, 5);
    EXPECT_EQ(Occurrences(Duck.PointsText), 0);
  }
}

// Checks the order of the constructor's draws. From RandSeed 0 the launch position draws 0 and
// leaves state 1; the next state is 134775814, which times 5 is still below 2^32, so the escape
// draw is 0 and the limit is 10.
TEST_F(DuckTest, BlueDrawsItsEscapeBeforeReseedingThenPicksADirectionFromTheNewSeed) {
  RandSeed = 0;
  const int32_t LaunchX = Random(1024 - 76);  // the wave launch draws first
  TDuck First(dkBlue, LaunchX, 500);
  EXPECT_EQ(LaunchX, 0);
  EXPECT_EQ(First.EscapeAfter, 10);

  // The test clock stands still, so reseeding again gives the same seed: the duck's
  // only draw after it is RandomDirection's.
  const uint32_t AfterCreation = RandSeed;
  Randomize();
  TLocalRandom Replay{RandSeed};
  const int32_t Draw = Replay.Next(8);
  // Equal states prove that exactly one draw followed the reseeding.
  EXPECT_EQ(AfterCreation, Replay.Seed);
  // Draws 0 and 1 both read as dirUp, but 0 sets no direction and leaves the default, which has no
  // motion, while 1 really starts the duck upwards. dirDownLeft cannot be drawn here.
  const uint8_t Picks[8] = {dirUp,    dirUp,      dirDown,   dirLeft,
                            dirRight, dirUpRight, dirUpLeft, dirDownRight};
  EXPECT_EQ(First.Direction, Picks[Draw]);
  if (Draw == 0) {
    EXPECT_EQ(First.DX | First.DY, 0);  // the defaults: no motion
  }
}

// ---------------------------------------------------------------------------
// Directions

TEST_F(DuckTest, DirectionTableGivesStepFramesAndAnimationForEveryKind) {
  // Steps in multiples of FlySpeed (F) and of the diagonal d = round(F cos 45).
  struct TRow {  // NOLINT(clang-analyzer-optin.performance.Padding): laid out as the table reads
    uint8_t Direction;
    int32_t DxF, DxD, DyF, DyD;
    int32_t First, Last, Delay;
    bool PingPong;
  };
  const TRow Rows[] = {
      {dirUp, 0, 0, -1, 0, 12, 14, 5, true},     {dirDown, 0, 0, 1, 0, 15, 17, 5, true},
      {dirRight, 1, 0, 0, 0, 0, 2, 5, true},     {dirLeft, -1, 0, 0, 0, 3, 5, 5, true},
      {dirUpRight, 0, 1, 0, -1, 6, 8, 5, true},  {dirUpLeft, 0, -1, 0, -1, 9, 11, 5, true},
      {dirDownRight, 0, 1, 0, 1, 6, 8, 5, true}, {dirDownLeft, 0, -1, 0, 1, 9, 11, 5, true},
      {dirEscape, 0, 0, -2, 0, 12, 14, 5, true}, {dirShotA, 0, 0, 0, 0, 18, 18, 10, false},
      {dirShotB, 0, 0, 0, 0, 23, 23, 10, false}, {dirFalling, 0, 0, 2, 0, 19, 22, 5, true},
  };
  struct TKind {
    uint8_t Kind;
    int32_t F, D;
  };
  // D is the rounded diagonal step: 7 gives 4.95 and so 5, 8 gives 5.66 and so 6, 10 gives 7.07
  // and so 7.
  for (const TKind& K : {TKind{dkBlue, 7, 5}, TKind{dkBlack, 8, 6}, TKind{dkBrown, 10, 7}}) {
    TDuck* Duck = AddDuck(K.Kind);
    for (const TRow& R : Rows) {
      SCOPED_TRACE("kind " + std::to_string(K.Kind) + " direction " + std::to_string(R.Direction));
      // Starting from another direction with a running counter makes sure that SetDirection itself
      // writes the frames, step and counter, and that nothing passes merely because it was left
      // over from the previous row.
      Duck->SetDirection(dirUpRight);
      Duck->AnimCounter = 3;
      const float HeadingBefore = Duck->Angle;
      Duck->SetDirection(R.Direction);
      EXPECT_EQ(Duck->Direction, R.Direction);
      EXPECT_EQ(Duck->DX, R.DxF * K.F + R.DxD * K.D);
      EXPECT_EQ(Duck->DY, R.DyF * K.F + R.DyD * K.D);
      EXPECT_EQ(Duck->FirstFrame, R.First);
      EXPECT_EQ(Duck->LastFrame, R.Last);
      EXPECT_EQ(Duck->Frame, R.First);
      EXPECT_EQ(Duck->AnimStep, 1);
      EXPECT_EQ(Duck->AnimDelay, R.Delay);
      EXPECT_EQ(Duck->AnimCounter, 0);
      EXPECT_EQ(Duck->PingPong, R.PingPong);
      if (R.Direction == dirShotA || R.Direction == dirShotB) {
        EXPECT_EQ(Duck->Speed, 0.0f);
        EXPECT_EQ(Duck->Angle, HeadingBefore);  // only the speed is set
      }
    }
  }
}

// Speeds are negative for these headings, so the step is Speed times the cosine and sine of Angle.
// For dirDownLeft, -8 at -45 degrees gives about -5.66 and +5.66, that is DX -6 and DY 6. For
// dirEscape, -16 at 90 degrees gives DY -16, upwards on the screen.
TEST_F(DuckTest, DirectionSpeedAndHeadingFollowTheTable) {
  TDuck* Duck = AddDuck(dkBlack);
  const float Deg = std::numbers::pi_v<float> / 180.0f;
  Duck->SetDirection(dirDownLeft);
  EXPECT_EQ(Duck->Speed, -8.0f);
  EXPECT_NEAR(Duck->Angle, -45 * Deg, 1e-6);
  Duck->SetDirection(dirEscape);
  EXPECT_EQ(Duck->Speed, -16.0f);
  EXPECT_NEAR(Duck->Angle, 90 * Deg, 1e-6);
}

// ---------------------------------------------------------------------------
// Edge and ground reactions

TEST_F(DuckTest, EdgeReactionsFollowTheZoneFoundByThePreviousMove) {
  struct TRow {  // NOLINT(clang-analyzer-optin.performance.Padding): laid out as the table reads
    uint8_t Edge, From;
    int32_t Draw;  // Random(4)'s result, or -1 when nothing is drawn
    uint8_t To;
    int32_t AirTimeGain;
  };
  const TRow Rows[] = {
      {edTop, dirUp, 0, dirDown, 1},          {edTop, dirUpLeft, 1, dirDownRight, 1},
      {edTop, dirUp, 2, dirDownLeft, 1},      {edTop, dirShotA, 3, dirRight, 1},
      {edTop, dirEscape, -1, dirEscape, 0},   {edBottom, dirDown, -1, dirUp, 0},
      {edBottom, dirShotB, -1, dirUp, 0},     {edLeft, dirLeft, 0, dirUp, 0},
      {edLeft, dirLeft, 1, dirDown, 0},       {edLeft, dirUpLeft, 2, dirRight, 0},
      {edLeft, dirEscape, 3, dirUpRight, 0},  {edRight, dirRight, 0, dirUp, 0},
      {edRight, dirRight, 1, dirDown, 0},     {edRight, dirDownRight, 2, dirLeft, 0},
      {edRight, dirFalling, 3, dirUpLeft, 0}, {edInside, dirShotA, -1, dirShotA, 0},
      {edInside, dirShotB, -1, dirShotB, 0},  {edInside, dirFalling, -1, dirFalling, 0},
  };
  TDuck* Duck = AddDuck();
  for (const TRow& R : Rows) {
    SCOPED_TRACE("edge " + std::to_string(R.Edge) + " from " + std::to_string(R.From) + " draw " +
                 std::to_string(R.Draw));
    Duck->SetDirection(R.From);
    // CheckCollisions reads the stored Edge, not the position, so the duck can stay in mid-air
    // while each zone is tried.
    Duck->Edge = R.Edge;
    Duck->AirTime = 2;
    Duck->InsideTicks = 7;
    const uint32_t Seed = R.Draw >= 0 ? SeedDrawing(4, R.Draw) : 4242;
    // Where no draw is expected the seed is arbitrary; the final comparison then checks that
    // RandSeed was left untouched.
    RandSeed = Seed;
    Duck->CheckCollisions();
    EXPECT_EQ(Duck->Direction, R.To);
    EXPECT_EQ(Duck->AirTime, 2 + R.AirTimeGain);
    EXPECT_EQ(Duck->InsideTicks, 7);  // an edge never resets it; a pose or fall never counts
    EXPECT_EQ(RandSeed, SeedAfterDraws(Seed, R.Draw >= 0 ? 1 : 0));
  }
}

// The counter must pass 30: the move that takes it from 29 to 30 gains nothing, and the next one,
// which would make 31, resets it to 0 and adds one to AirTime. A move spent at an edge in between
// neither counts nor resets.
TEST_F(DuckTest, InsideMovesCountTowardsAirTimeEveryThirtyOne) {
  TDuck* Duck = AddDuck();
  Duck->SetDirection(dirRight);
  Duck->Edge = edInside;
  Duck->InsideTicks = 29;
  Duck->CheckCollisions();
  EXPECT_EQ(Duck->InsideTicks, 30);
  EXPECT_EQ(Duck->AirTime, 0);
  Duck->Edge = edLeft;
  Duck->CheckCollisions();
  EXPECT_EQ(Duck->InsideTicks, 30);
  Duck->Edge = edInside;
  Duck->SetDirection(dirEscape);  // the escape counts as flight here
  Duck->CheckCollisions();
  EXPECT_EQ(Duck->InsideTicks, 0);
  EXPECT_EQ(Duck->AirTime, 1);
}

TEST_F(DuckTest, MissingWingBeatSoundMakesAnInsideDuckDrawOnEveryMove) {
  const uint8_t Picks[8] = {0,        dirUp,      dirDown,   dirLeft,
                            dirRight, dirUpRight, dirUpLeft, dirDownRight};
  TDuck* Duck = AddDuck();
  for (int Move = 0; Move < 40; ++Move) {
    SCOPED_TRACE(Move);
    // Position and Edge are restored before each Move, because Move updates both and an edge
    // reaction would draw from 4 instead of 8.
    Duck->SetPosition(400, 300);
    Duck->Edge = edInside;
    const uint8_t Before = Duck->Direction;
    TLocalRandom Replay{RandSeed};
    const int32_t Draw = Replay.Next(8);
    Duck->Move();
    EXPECT_EQ(RandSeed, Replay.Seed);
    // A draw of 0 keeps the current direction, so the first entry of Picks is never compared.
    EXPECT_EQ(Duck->Direction, Draw == 0 ? Before : Picks[Draw]);
  }
}

// A wing-beat file that cannot be played leaves the sound stopped, so the duck reloads
// it on every Move: the failure is remembered, and the file is decoded once.
TEST_F(DuckTest, UnplayableWingBeatSoundIsDecodedOnceHoweverOftenTheDuckReloadsIt) {
  Dir.Write("MEDIA/SND/CanardVole.mp3", "RIFF....WAVEfmt not an mp3 at all");
  TDuck* Duck = AddDuck();
  // Read after the duck exists, since its creation may already have decoded the file. The limit of
  // one more decode allows for either case.
  const size_t Before = platform::backend::DecodeCount();
  for (int Move = 0; Move < 100; ++Move) {
    Duck->SetPosition(400, 300);
    Duck->Edge = edInside;
    Duck->Move();
  }
  EXPECT_TRUE(Duck->Sound->IsStopped());
  EXPECT_LE(platform::backend::DecodeCount(), Before + 1);
}

TEST_F(DuckTest, InsideDuckTurnsOnlyOnceItsWingBeatSoundHasEnded) {
  Dir.Write("MEDIA/SND/CanardVole.mp3", wvtest::SilentMp3(10));  // 261 ms
  // Guards the timing below: a file that fails to decode yields 0 here and stops the test, instead
  // of letting the duck turn at once.
  ASSERT_NEAR(platform::audio::DecodedSeconds("MEDIA/SND/CanardVole.mp3").value_or(0), 0.261, 0.03);
  TDuck* Duck = AddDuck(dkBlue, 300, 300);
  Duck->SetDirection(dirRight);
  ASSERT_TRUE(Duck->Sound->IsPlaying());
  const uint32_t Seed = RandSeed;
  int Ticks = 0;
  // The seed, not the direction, signals the turn, because a draw of 0 or 4 would leave dirRight
  // in place. At 7 pixels a move the duck gets from 300 to about 440 in 20 ticks, far from an edge
  // that would draw too.
  while (RandSeed == Seed && Ticks < 100) {
    Tick();
    ++Ticks;
  }
  EXPECT_GE(Ticks, 16);
  // For a clip of 261 ms, 16 to 20 ticks correspond to roughly 16 down to 13 ms a tick.
  EXPECT_LE(Ticks, 20);
}

// Edge starts as edInside and is refreshed at the end of Move. So the first Move counts an inside
// tick even at X -50 and then records edLeft; the second one reacts to that edge.
TEST_F(DuckTest, FirstMoveReactsAsInsideWhereverTheDuckStarts) {
  TDuck* Duck = AddDuck(dkBlue, -50, 300);
  Duck->SetDirection(dirLeft);
  // A draw of 0 keeps dirLeft, so the direction check below does not depend on chance.
  RandSeed = FindSeed([](TLocalRandom& R) { return R.Next(8) == 0; });
  Duck->Move();
  EXPECT_EQ(Duck->InsideTicks, 1);
  EXPECT_EQ(Duck->Direction, dirLeft);
  EXPECT_EQ(Duck->Edge, edLeft);
  RandSeed = SeedDrawing(4, 2);
  Duck->Move();
  EXPECT_EQ(Duck->InsideTicks, 1);
  EXPECT_EQ(Duck->Direction, dirRight);
}

// Each touched tile draws from 4 and overwrites the direction set by the tile before it. With
// First 2 and Last 0 the duck turns right and then up, so up is what remains.
TEST_F(DuckTest, GroundBounceDrawsForEveryTouchedTileAndTheLastDrawHolds) {
  const uint8_t Picks[4] = {dirUp, dirDown, dirRight, dirUpRight};
  AddGround(400);
  AddGround(440);  // both tiles meet the duck
  // The duck's bottom lies at 663 + 10, ten pixels into the tiles, and its span from 420 to 496
  // meets both of them.
  TDuck* Duck = AddDuck(dkBrown, 420, kGroundTop - kDuckHeight + 10);
  for (int32_t First = 0; First < 4; ++First) {
    for (int32_t Last = 0; Last < 4; ++Last) {
      SCOPED_TRACE(std::to_string(First) + "," + std::to_string(Last));
      Duck->SetDirection(dirShotB);  // a hit pose bounces too
      Duck->Edge = edInside;
      // The edge reaction still follows: the new flight direction meets a stopped
      // wing-beat sound and draws once more, here a 0 that keeps the bounce's pick.
      const uint32_t Seed = FindSeed([&](TLocalRandom& R) {
        return R.Next(4) == First && R.Next(4) == Last && R.Next(8) == 0;
      });
      RandSeed = Seed;
      Duck->CheckCollisions();
      // Three draws: one for each of the two tiles and one for the inside reaction.
      EXPECT_EQ(RandSeed, SeedAfterDraws(Seed, 3));
      EXPECT_EQ(Duck->Direction, Picks[Last]);
    }
  }
}

// A falling duck that overlaps a tile would normally land. With a class derived from TGround it
// falls on through, so neither the counters nor Dead change.
TEST_F(DuckTest, OnlyTheExactGroundClassCounts) {
  struct TPaintedGround : TGround {
    using TGround::TGround;
  };
  Engine->Add(std::make_unique<TPaintedGround>(400, kGroundTop));
  TDuck* Duck = AddDuck(dkBlue, 400, kGroundTop - 20);
  Duck->SetDirection(dirFalling);
  Duck->Move();
  EXPECT_FALSE(Duck->Dead);
  EXPECT_EQ(Form->DucksInFlight, 1);
  EXPECT_EQ(Form->WaveKills, 0);
}

// ---------------------------------------------------------------------------
// Hits and points

TEST_F(DuckTest, HitScoresPointsLoweredByAirTime) {
  struct TRow {
    int32_t Points, AirTime, Scored;
    const char* Shown;
  };
  const TRow Rows[] = {
      {75, 0, 75, " 75 "}, {75, 1, 67, " 67 "},  // 7.5 rounds to 8
      {75, 3, 51, " 51 "}, {50, 3, 35, " 35 "}, {100, 10, 0, " 0 "},
      {100, 11, 5, " 5 "}, {5, 4, 5, " 5 "},     // 0.5 rounds to 0
      {35, 3, 23, " 23 "}, {25, 1, 23, " 23 "},  // 2.5 rounds to 2
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(std::to_string(R.Points) + " at " + std::to_string(R.AirTime));
    TDuck* Duck = AddDuck(dkBlue, 200, 150);
    Duck->Points = R.Points;
    Duck->AirTime = R.AirTime;
    Form->Score = 1000;
    Aim(*Duck);
    Duck->CheckHit();
    // The lowered value is stored back in Points, so a later hit starts from it.
    EXPECT_EQ(Duck->Points, R.Scored);
    EXPECT_EQ(Form->Score, 1000 + R.Scored);
    EXPECT_EQ(Duck->PointsText->Text, R.Shown);
    EXPECT_TRUE(Duck->PointsText->Visible);
    EXPECT_EQ(Duck->PointsText->X, 200);
    EXPECT_EQ(Duck->PointsText->Y, 150);
    Duck->Kill();
    Engine->Purge();
  }
}

// Covers both halves of the condition: first the cursor is over the duck without a live shot, then
// the shot is live at 600, 600, away from the duck. Neither may score or hand the text to the
// engine.
TEST_F(DuckTest, HitNeedsALiveShotOverTheDuck) {
  TDuck* Duck = AddDuck(dkBlue, 200, 150);
  Aim(*Duck, false);
  Duck->CheckHit();
  GameCursor->SetPosition(600, 600);
  GameCursor->ShotActive = true;
  Duck->CheckHit();
  EXPECT_EQ(Duck->Points, 50);
  EXPECT_EQ(Form->Score, 0);
  EXPECT_EQ(Occurrences(Duck->PointsText), 0);
}

// Flying right or up-right gives dirShotA; the other directions tried give dirShotB, down-right
// included. A duck already in a pose can be hit again, which turns dirShotA into dirShotB.
TEST_F(DuckTest, HitPoseDependsOnTheDirectionItInterrupts) {
  const std::pair<uint8_t, uint8_t> Cases[] = {
      {dirRight, dirShotA}, {dirUpRight, dirShotA}, {dirDownRight, dirShotB}, {dirLeft, dirShotB},
      {dirUp, dirShotB},    {dirShotA, dirShotB},   {dirFalling, dirShotB}};
  TDuck* Duck = AddDuck();
  for (const auto& [From, To] : Cases) {
    Duck->SetDirection(From);
    Aim(*Duck);
    Duck->CheckHit();
    EXPECT_EQ(Duck->Direction, To) << int(From);
  }
}

// First hit: 50 - 3 * 5 = 35. Second hit: a tenth of 35 is 3.5, rounded to 4, so 35 - 3 * 4 = 23,
// and the score becomes 58. AirTime stays at 3 because a pose does not count inside moves.
TEST_F(DuckTest, SecondHitScoresFromLoweredPointsAndMovesTheSameText) {
  TDuck* Duck = AddDuck(dkBlue, 200, 150);
  Duck->SetDirection(dirRight);
  Duck->AirTime = 3;
  RandSeed = SeedDrawing(8, 0);  // the inside reaction keeps dirRight
  Aim(*Duck);
  Duck->Move();
  EXPECT_EQ(Form->Score, 35);
  EXPECT_EQ(Duck->Direction, dirShotA);
  // A shot left active would hit the duck again on each tick and restart the pose, so the counter
  // would never reach 4.
  GameCursor->ShotActive = false;
  for (int I = 0; I < 4; ++I) Tick();
  EXPECT_EQ(Duck->AnimCounter, 4);

  Duck->SetPosition(600, 400);
  Aim(*Duck);
  Tick();
  EXPECT_EQ(Form->Score, 58);
  EXPECT_EQ(Duck->Points, 23);
  EXPECT_EQ(Duck->Direction, dirShotB);
  EXPECT_EQ(Duck->AnimCounter, 1);  // the pose started over, then was drawn once
  EXPECT_EQ(Duck->PointsText->Text, " 23 ");
  EXPECT_EQ(Duck->PointsText->X, 600);
  EXPECT_EQ(Duck->PointsText->Y, 400);
  EXPECT_EQ(Occurrences(Duck->PointsText), 1);
}

// A hit does not use up the shot. The point 340, 330 lies in both frames, and each duck scores by
// its own air time: 75 - 1 * 8 = 67 and 100 - 2 * 10 = 80.
TEST_F(DuckTest, OneShotHitsBothDucksOfAWave) {
  TDuck* First = AddDuck(dkBlack, 300, 300);
  TDuck* Second = AddDuck(dkBrown, 320, 310);
  First->AirTime = 1;
  Second->AirTime = 2;
  GameCursor->SetPosition(340, 330);
  GameCursor->ShotActive = true;
  Engine->MoveAll();
  EXPECT_EQ(First->Points, 67);
  EXPECT_EQ(Second->Points, 80);
  EXPECT_EQ(Form->Score, 147);
}

// The hit tick draws the pose once and the eight ticks of the loop bring it to nine. The next Move
// sees this, switches to dirFalling and already takes the first step of 16, so Y goes from 300 to
// 316.
TEST_F(DuckTest, HitPoseTurnsToTheFallAfterTheNinthDrawing) {
  TDuck* Duck = AddDuck(dkBlack, 300, 300);
  RandSeed = SeedDrawing(8, 1);  // the inside reaction before the hit picks dirUp
  Aim(*Duck);
  Tick();
  GameCursor->ShotActive = false;
  ASSERT_EQ(Duck->Direction, dirShotB);
  for (int Drawn = 1; Drawn < 9; ++Drawn) {
    Tick();
    ASSERT_EQ(Duck->Direction, dirShotB) << Drawn;
  }
  EXPECT_EQ(Duck->X, 300);
  EXPECT_EQ(Duck->Y, 300);  // a pose stands still
  Tick();                   // its Move comes after the ninth drawing
  EXPECT_EQ(Duck->Direction, dirFalling);
  EXPECT_EQ(Duck->Y, 316);
}

// ---------------------------------------------------------------------------
// Landing and escape

TEST_F(DuckTest, FallingDuckLandsOnceAndCountsAsAKill) {
  AddGround(300);
  TDuck* Duck = AddDuck(dkBlack, 300, 200);
  // The token expires when the duck is freed, so the loop can notice the end without touching a
  // pointer that may no longer be valid.
  const auto DuckLife = Duck->LifeToken();
  // Starting from 2 leaves room to see a second decrement, which the ten extra ticks after the
  // landing would reveal.
  Form->DucksInFlight = 2;
  Duck->SetDirection(dirFalling);
  int Ticks = 0;
  while (!DuckLife.expired() && Ticks < 100) {
    Tick();
    ++Ticks;
  }
  // The ground is tested before the step. At 16 a move, the 25th Move starts at Y 584 with the
  // bottom at 658, still above 663; the 26th starts at 600 with the bottom at 674 and lands.
  ASSERT_TRUE(DuckLife.expired());
  // The 26th Move starts at Y 600, the first whose rectangle reaches the tile at 663.
  EXPECT_EQ(Ticks, 26);
  for (int I = 0; I < 10; ++I) Tick();
  EXPECT_EQ(Form->DucksInFlight, 1);
  EXPECT_EQ(Form->WaveKills, 1);
}

TEST_F(DuckTest, LandingSoundOutlivesTheDuckAndIsReleasedOnceEnded) {
  Dir.Write("MEDIA/SND/CanardSol.mp3", wvtest::SilentMp3(20));  // 522 ms
  AddGround(100);
  const size_t Baseline = platform::audio::OpenStreamCount();
  for (int I = 0; I < 5; ++I) {
    // At Y 603 the bottom is at 677, already in the ground, so all five ducks land in the first
    // tick and each starts its own sound.
    TDuck* Duck = AddDuck(dkBlue, 100 + 10 * I, kGroundTop - 60);
    Duck->SetDirection(dirFalling);
  }
  Tick();
  EXPECT_EQ(SpritesOf<TDuck>().size(), 0u);
  EXPECT_EQ(Form->WaveKills, 5);
  EXPECT_EQ(platform::audio::OpenStreamCount(), Baseline + 5);  // still playing
  for (int I = 0; I < 30; ++I) Tick();
  EXPECT_EQ(platform::audio::OpenStreamCount(), Baseline + 5);
  for (int I = 0; I < 20; ++I) Tick();
  // After 31 ticks the 522 ms sounds still play; after 51 they have ended and their streams are
  // closed, although the ducks that started them are long gone.
  EXPECT_EQ(platform::audio::OpenStreamCount(), Baseline);
}

TEST_F(DuckTest, OverstayingDuckFliesAwayWithASignAndIsGoneAboveTheTop) {
  TDuck* Duck = AddDuck(dkBlue, 500, 10);
  // AirTime 4 is past the limit of 3, so the first Move starts the escape.
  Duck->EscapeAfter = 3;
  Duck->AirTime = 4;
  Tick();
  EXPECT_EQ(Duck->Direction, dirEscape);
  const std::vector<TSign*> Signs = SpritesOf<TSign>();
  ASSERT_EQ(Signs.size(), 1u);
  EXPECT_EQ(Signs[0]->Kind, skFlyAway);
  EXPECT_EQ(Signs[0]->X, 1024 / 2 - 64);
  EXPECT_EQ(Signs[0]->Y, 128);

  const auto DuckLife = Duck->LifeToken();
  int32_t LastY = Duck->Y;
  while (!DuckLife.expired()) {
    // Y is saved before the tick, since that tick may free the duck.
    LastY = Duck->Y;
    Tick();
    ASSERT_GT(LastY, -400);
  }
  // The limit is twice the frame height, 148. At 14 a move the duck passes -4, -18 and so on to
  // -144, then -158, and the Move that starts at -158 removes it. The two checks say that it is
  // past the limit, but by less than one step.
  EXPECT_LT(LastY, -148);
  EXPECT_GE(LastY + 14, -148);
  EXPECT_EQ(Form->DucksInFlight, 0);
  EXPECT_EQ(Form->WaveKills, 0);
  EXPECT_EQ(SpritesOf<TSign>().size(), 1u);  // in the top zone nothing turns it back
}

// The Move that starts at exactly -148 keeps the duck and takes it to -162; the next one removes
// it. Move is called directly, so Dead can be read before a purge frees the duck.
TEST_F(DuckTest, EscapeRemovalIsStrictlyAboveTwiceTheFrameHeight) {
  TDuck* Duck = AddDuck(dkBlue, 500, -148);
  Duck->SetDirection(dirEscape);
  // In the top zone an escape is left alone. As an inside duck it would draw, and might turn away
  // from dirEscape.
  Duck->Edge = edTop;
  Duck->Move();
  EXPECT_FALSE(Duck->Dead);
  Duck->Move();
  EXPECT_TRUE(Duck->Dead);
  EXPECT_EQ(Form->DucksInFlight, 0);
}

// The inside reaction does not spare an escaping duck. It turns left, then the air time check in
// the same Move finds it overdue and not escaping, sends it up again and adds a sign. Y drops by
// 14, so the step itself is already an escape step.
TEST_F(DuckTest, EscapingDuckThatTurnsInsideIsSentBackWithAnotherSign) {
  TDuck* Duck = AddDuck(dkBlue, 500, 300);
  Duck->EscapeAfter = 3;
  Duck->AirTime = 4;
  Duck->SetDirection(dirEscape);
  RandSeed = SeedDrawing(8, 3);  // the ended wing-beat sound draws dirLeft
  Duck->Move();
  EXPECT_EQ(Duck->Direction, dirEscape);
  EXPECT_EQ(Duck->Y, 300 - 14);
  EXPECT_EQ(SpritesOf<TSign>().size(), 1u);
}

// The hit puts the duck in a pose, but the air time check that follows in the same Move restores
// dirEscape and adds the sign. The points count, yet the duck leaves at the top, so DucksInFlight
// drops without adding to WaveKills.
TEST_F(DuckTest, DuckHitWhileEscapingScoresAndFliesOnWithoutFalling) {
  TDuck* Duck = AddDuck(dkBlue, 500, -5);  // in the top zone: no turns on the way out
  Duck->EscapeAfter = 3;
  Duck->AirTime = 4;
  Duck->SetDirection(dirEscape);
  Duck->Edge = edTop;
  Aim(*Duck);
  Tick();
  GameCursor->ShotActive = false;
  EXPECT_EQ(Form->Score, 50 - 5 * 4);
  EXPECT_EQ(Duck->PointsText->Text, " 30 ");
  EXPECT_EQ(Duck->Direction, dirEscape);
  EXPECT_EQ(SpritesOf<TSign>().size(), 1u);
  const auto DuckLife = Duck->LifeToken();
  for (int I = 0; I < 30 && !DuckLife.expired(); ++I) {
    ASSERT_EQ(Duck->Direction, dirEscape);
    Tick();
  }
  EXPECT_TRUE(DuckLife.expired());
  EXPECT_EQ(Form->DucksInFlight, 0);
  EXPECT_EQ(Form->WaveKills, 0);
}

// ---------------------------------------------------------------------------
// The points text's lifetime

TEST_F(DuckTest, PointsTextReachesTheEngineOnceHoweverOftenTheDuckIsHit) {
  TDuck* Duck = AddDuck();
  for (int Hit = 0; Hit < 3; ++Hit) {
    Aim(*Duck);
    Tick();
  }
  EXPECT_EQ(Form->Score, 50 + 50 + 50);
  EXPECT_EQ(Occurrences(Duck->PointsText), 1);
}

// Until the first hit the duck is the sole owner of its text and must free it itself.
TEST_F(DuckTest, PointsTextNeverHandedOverIsFreedWithTheDuck) {
  TDuck* Duck = AddDuck();
  const auto TextLife = Duck->PointsText->LifeToken();
  Duck->Kill();
  Engine->Purge();
  EXPECT_TRUE(TextLife.expired());
}

// Once shown, the text belongs to the engine. The duck's destructor marks it dead instead of
// freeing it, so it survives the purge that frees the duck and goes with the next one.
TEST_F(DuckTest, FreedDuckLeavesItsShownTextToALaterPurge) {
  TDuck* Duck = AddDuck();
  Aim(*Duck);
  Tick();
  TSpriteText* Text = Duck->PointsText;
  const auto TextLife = Text->LifeToken();
  ASSERT_GT(IndexOf(Text), IndexOf(Duck));
  Duck->Kill();
  Engine->Purge();
  // Checked with ASSERT because the next line reads through Text.
  ASSERT_FALSE(TextLife.expired());
  EXPECT_TRUE(Text->Dead);
  Engine->Purge();
  EXPECT_TRUE(TextLife.expired());
}

// The parameter is the Way passed to FreeEverything, so the same check runs for each manner of
// freeing the sprites.
class DuckFreedInOnePassTest : public DuckTest, public testing::WithParamInterface<int> {};

// The text lies after the duck in the depth order, so it goes first; the sanitizer
// build catches a destructor that touches it afterwards.
TEST_P(DuckFreedInOnePassTest, DestructorLeavesTheAlreadyFreedTextAlone) {
  TDuck* Duck = AddDuck();
  Aim(*Duck);
  Tick();
  const auto TextLife = Duck->PointsText->LifeToken();
  const auto DuckLife = Duck->LifeToken();
  // Precondition of the test: with Z 5 against the duck's 1 the text comes later in the list. In
  // the opposite order the case of an already freed text would not arise.
  ASSERT_GT(IndexOf(Duck->PointsText), IndexOf(Duck));
  FreeEverything(GetParam());
  EXPECT_TRUE(TextLife.expired());
  EXPECT_TRUE(DuckLife.expired());
}

INSTANTIATE_TEST_SUITE_P(KillAllClearAndDestruction, DuckFreedInOnePassTest,
                         testing::Values(0, 1, 2));

// ---------------------------------------------------------------------------
// A long headless run

TEST_F(DuckTest, MinutesOfWavesKeepTheCountersInStepWithTheDucks) {
  for (int32_t X = 0; X < 1024; X += 60) AddGround(X);
  // A separate generator with a fixed seed keeps the shots repeatable and leaves the ducks' own
  // draws from RandSeed undisturbed.
  std::mt19937 Shooter(7);
  int Waves = 0;
  int Ended = 0;
  int Kills = 0;
  for (int T = 0; T < 8000; ++T) {
    if (Form->DucksInFlight == 0) {
      // A new wave starts when the previous three ducks are gone, so 3 are added, except before
      // the first wave. Kills is taken at the same moment, which makes Ended - Kills the number
      // that escaped; an unfinished last wave enters neither.
      Ended += Waves > 0 ? 3 : 0;
      Kills += Form->WaveKills;
      Form->WaveKills = 0;
      for (uint8_t Kind : {dkBlue, dkBlack, dkBrown}) {
        const int32_t X = Random(1024 - 76);
        // The bottom of the frame is at 662, one pixel above the tiles, so a new duck does not
        // bounce before it has moved.
        Engine->Add(std::make_unique<TDuck>(Kind, X, kGroundTop - kDuckHeight - 1));
      }
      Form->DucksInFlight = 3;
      ++Waves;
    }
    const std::vector<TDuck*> Ducks = SpritesOf<TDuck>();
    GameCursor->ShotActive = false;
    // The order of the conditions matters for repeatability: Shooter is drawn only on ticks
    // divisible by 37, and the modulo by the list's size is reached only when it is not empty.
    if (T % 37 == 0 && Shooter() % 3 == 0 && !Ducks.empty()) Aim(*Ducks[Shooter() % Ducks.size()]);
    Tick();
    // The list is gathered again, because Tick may have freed ducks that Ducks still points to.
    ASSERT_EQ(int(SpritesOf<TDuck>().size()), Form->DucksInFlight) << T;
    for (const TDuck* Duck : SpritesOf<TDuck>()) {
      // An edge is noticed after the step that crosses it and answered on the next Move, so a duck
      // may stand out by up to one FlySpeed.
      ASSERT_GE(Duck->X, -Duck->FlySpeed) << T;
      ASSERT_LE(Duck->X, 1024 - 76 + Duck->FlySpeed) << T;
    }
  }
  EXPECT_GT(Waves, 10);
  EXPECT_GT(Kills, 0);
  EXPECT_GT(Ended - Kills, 0);  // some flew away
  EXPECT_GT(Form->Score, 0);
  EXPECT_TRUE(App->Messages().empty());
}

}  // namespace
