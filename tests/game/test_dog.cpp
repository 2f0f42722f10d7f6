// The dog inside a headless engine: its states, the walk-in (walk, sniff, jump) and
// the result dogs, each state waiting for its sound. Tests run in a folder without
// MEDIA and write the sounds they need, so a missing sound counts as stopped at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "actors/uDog.h"

namespace {

using namespace wv;

// Ticks of 15 ms that a sound of that many MP3 frames lasts.
constexpr double TicksOf(int Frames) {
  return Frames * 1152.0 / 44100.0 / 0.015;
}

// What one tick did to the dog.
struct TTick {
  uint8_t StateBefore = 0, StateAfter = 0;
  int32_t XBefore = 0, XAfter = 0, YBefore = 0, YAfter = 0;
  bool SoundStopped = false;  // as its Move found it
  bool Visible = true, Dead = false;
  int Drawn = -1;  // the frame the paint drew, or -1
};

class DogTest : public wvtest::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // NextStep then only adds the perfect-round bonus (the playfield was never
    // built, so no new round starts): the score counts its calls.
    Form->DucksLaunched = 10;
    Form->RoundKills = 10;
    Form->KillsRequired = 1;
    Form->Score = 0;
  }
  int NextStepCalls() const { return Form->Score / 10000; }

  void WriteSound(const std::string& Name, int Frames) {
    if (Frames > 0) Dir.Write("MEDIA/SND/" + Name, wvtest::SilentMp3(Frames));
  }
  TDog* AddDog(uint8_t State) { return Engine->Add(std::make_unique<TDog>(State, Engine->Area)); }

  // Ticks until the dog has been freed (or MaxTicks), as the form runs them.
  std::vector<TTick> Run(TDog* Dog, int MaxTicks) {
    const auto Life = Dog->LifeToken();
    std::vector<TTick> Trace;
    while (!Life.expired() && int(Trace.size()) < MaxTicks) {
      TTick T;
      App->AdvanceTime(platform::kTimerIntervalMs);
      T.StateBefore = Dog->State;
      T.XBefore = Dog->X;
      T.YBefore = Dog->Y;
      T.SoundStopped = Dog->Sound->IsStopped();
      Engine->MoveAll();
      T.StateAfter = Dog->State;
      T.XAfter = Dog->X;
      T.YAfter = Dog->Y;
      T.Visible = Dog->Visible;
      T.Dead = Dog->Dead;
      Engine->Purge();
      Engine->DrawAll();
      if (!T.Dead && T.Visible) T.Drawn = Dog->Frame;
      Trace.push_back(T);
    }
    return Trace;
  }

  wvtest::TempDirFixture Dir;
};

std::vector<int> Repeat(const std::vector<std::pair<int, int>>& FrameTimes) {
  std::vector<int> Frames;
  for (auto [Frame, Times] : FrameTimes) Frames.insert(Frames.end(), size_t(Times), Frame);
  return Frames;
}

std::vector<int> DrawnIn(const std::vector<TTick>& Trace, uint8_t State) {
  std::vector<int> Frames;
  for (const TTick& T : Trace) {
    if (T.StateAfter == State && T.Drawn >= 0) Frames.push_back(T.Drawn);
  }
  return Frames;
}

TEST_F(DogTest, EachStateSetsItsDepthStepFramesAndPlace) {
  struct TCase {
    uint8_t State;
    int32_t Z, DX, DY, First, Last, Delay;
    bool PingPong;
    int32_t X, Y;
  };
  // On an 800 x 600 playfield: centred X 338, the result dog's top 374, the walker's 444.
  const TCase Cases[] = {
      {dsSniff, 7, 0, 0, 3, 4, 25, false, 338, 374},
      {dsWalk, 7, 1, 0, 0, 3, 5, true, 0, 444},
      {dsJump, 7, 0, -5, 6, 8, 10, false, 338, 374},
      {dsOneDuck, 3, 0, 0, 5, 5, 75, false, 338, 374},
      {dsTwoDucks, 3, 0, 0, 11, 11, 75, false, 338, 374},
      {dsLaugh, 3, 0, 0, 9, 10, 5, false, 338, 374},
  };
  for (const char* Name :
       {"chienMarche.mp3", "chienSaute.mp3", "ChienRamasse.mp3", "ChienCry.mp3"}) {
    WriteSound(Name, 40);
  }
  for (const TCase& C : Cases) {
    SCOPED_TRACE("state " + std::to_string(C.State));
    TDog Dog(C.State, TRect{0, 0, 800, 600});
    EXPECT_EQ(Dog.State, C.State);
    EXPECT_EQ(Dog.FrameWidth, 124);
    EXPECT_EQ(Dog.FrameHeight, 104);
    EXPECT_EQ(Dog.Bounds, (TRect{0, 0, 800, 600}));
    EXPECT_EQ(Dog.Z, C.Z);
    EXPECT_EQ(Dog.DX, C.DX);
    EXPECT_EQ(Dog.DY, C.DY);
    EXPECT_EQ(Dog.FirstFrame, C.First);
    EXPECT_EQ(Dog.LastFrame, C.Last);
    EXPECT_EQ(Dog.Frame, C.First);
    EXPECT_EQ(Dog.AnimStep, 1);
    EXPECT_EQ(Dog.AnimDelay, C.Delay);
    EXPECT_EQ(Dog.PingPong, C.PingPong);
    EXPECT_EQ(Dog.X, C.X);
    EXPECT_EQ(Dog.Y, C.Y);
    // Every state but the sniff starts a sound of its own.
    EXPECT_EQ(Dog.Sound->IsPlaying(), C.State != dsSniff);
    EXPECT_FALSE(Dog.Sound->Loop);
  }
}

TEST_F(DogTest, ResultDogStandsCentredUntilItsSoundEndsThenCallsNextStepOnce) {
  struct TCase {
    uint8_t State;
    int SoundFrames;  // 0: no sound file
  };
  const TCase Cases[] = {{dsOneDuck, 20}, {dsTwoDucks, 20}, {dsLaugh, 10},
                         {dsOneDuck, 0},  {dsTwoDucks, 0},  {dsLaugh, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE("state " + std::to_string(C.State) + " sound " + std::to_string(C.SoundFrames));
    wvtest::TempDirFixture Folder;  // each case its own media
    Form->Score = 0;
    if (C.SoundFrames > 0) {
      // Different lengths: the dog's life tells which file it played.
      Folder.Write("MEDIA/SND/ChienRamasse.mp3", wvtest::SilentMp3(C.State == dsLaugh ? 40 : 20));
      Folder.Write("MEDIA/SND/ChienCry.mp3", wvtest::SilentMp3(C.State == dsLaugh ? 10 : 40));
    }
    TDog* Dog = AddDog(C.State);
    const std::vector<TTick> Trace = Run(Dog, 1000);
    ASSERT_TRUE(Trace.back().Dead);
    for (size_t I = 0; I + 1 < Trace.size(); ++I) {
      ASSERT_FALSE(Trace[I].SoundStopped) << "tick " << I;
      ASSERT_FALSE(Trace[I].Dead);
      ASSERT_EQ(Trace[I].XAfter, 1024 / 2 - 62);
      ASSERT_EQ(Trace[I].YAfter, 768 - 226);
    }
    EXPECT_TRUE(Trace.back().SoundStopped);
    if (C.SoundFrames == 0) {
      EXPECT_EQ(Trace.size(), 1u);
    } else {
      EXPECT_NEAR(double(Trace.size()), TicksOf(C.SoundFrames), 2.0);
    }
    EXPECT_EQ(NextStepCalls(), 1);
    for (int I = 0; I < 20; ++I) Tick();
    EXPECT_EQ(NextStepCalls(), 1);
  }
}

TEST_F(DogTest, WalkInWalksSniffsJumpsAndCallsNextStepOnce) {
  struct TCase {
    const char* Name;
    int WalkFrames, JumpFrames;  // 0: no sound file
    int32_t StopMin, StopMax;    // where the walk ends
    int SniffDrawings;
    int JumpWaits;  // the length of the sound the hidden dog waits for; 0: none
  };
  const TCase Cases[] = {
      {"no sounds: sniffs at once, jump ends on hiding", 0, 0, 0, 0, 49, 0},
      {"short walk sound stops the walk", 40, 20, 66, 72, 49, 20},
      // A missing file keeps the earlier stream, which the jump plays again.
      {"long walk sound stops past the middle; missing jump sound replays it", 300, 0, 451, 451, 99,
       300},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    wvtest::TempDirFixture Folder;
    Form->Score = 0;
    if (C.WalkFrames > 0)
      Folder.Write("MEDIA/SND/chienMarche.mp3", wvtest::SilentMp3(C.WalkFrames));
    if (C.JumpFrames > 0) Folder.Write("MEDIA/SND/chienSaute.mp3", wvtest::SilentMp3(C.JumpFrames));
    TDog* Dog = AddDog(dsWalk);
    const std::vector<TTick> Trace = Run(Dog, 2000);
    ASSERT_TRUE(Trace.back().Dead);

    // Walk: one pixel a Move until past the middle or the sound has ended.
    int32_t StopX = -1;
    for (const TTick& T : Trace) {
      if (T.StateBefore != dsWalk) continue;
      ASSERT_EQ(T.YAfter, 768 - 104 - 52);
      const bool Turns = T.XBefore > 450 || T.SoundStopped;
      ASSERT_EQ(T.StateAfter, Turns ? dsSniff : dsWalk) << "at X " << T.XBefore;
      ASSERT_EQ(T.XAfter, Turns ? T.XBefore : T.XBefore + 1);
      if (Turns) StopX = T.XAfter;
    }
    EXPECT_GE(StopX, C.StopMin);
    EXPECT_LE(StopX, C.StopMax);

    // Sniff: stands still; the jump comes on the Move after the 49th drawing at the
    // earliest, only once the walk sound has ended.
    std::vector<int> Sniff = Repeat({{3, 24}, {4, 25}});
    if (C.SniffDrawings == 99) {
      const std::vector<int> Again = Repeat({{3, 25}, {4, 25}});
      Sniff.insert(Sniff.end(), Again.begin(), Again.end());
    }
    EXPECT_EQ(DrawnIn(Trace, dsSniff), Sniff);
    for (const TTick& T : Trace) {
      if (T.StateBefore != dsSniff) continue;
      ASSERT_EQ(T.XAfter, StopX);
      if (T.StateAfter == dsJump) {
        EXPECT_TRUE(T.SoundStopped);
      }
    }

    // Jump: five pixels up a Move; 20 drawings, then hidden on the next Move; dead on
    // the first Move from then on that finds the jump sound ended.
    EXPECT_EQ(DrawnIn(Trace, dsJump), Repeat({{6, 9}, {7, 10}, {8, 1}}));
    size_t Hidden = 0;
    for (size_t I = 0; I < Trace.size(); ++I) {
      const TTick& T = Trace[I];
      if (T.StateAfter != dsJump) continue;
      ASSERT_EQ(T.YAfter, T.YBefore - 5);
      ASSERT_EQ(T.XAfter, StopX);
      if (!T.Visible && Hidden == 0) Hidden = I;
      if (!T.Visible) {
        ASSERT_EQ(T.Dead, T.SoundStopped) << "tick " << I;
      }
    }
    ASSERT_GT(Hidden, 0u);
    EXPECT_EQ(Trace[Hidden - 1].Drawn, 8);
    if (C.JumpWaits == 0) {
      EXPECT_EQ(Hidden, Trace.size() - 1);
    } else {
      const size_t JumpStart = Hidden - 20;
      EXPECT_NEAR(double(Trace.size() - JumpStart), TicksOf(C.JumpWaits), 2.0);
    }

    EXPECT_EQ(NextStepCalls(), 1);
    for (int I = 0; I < 20; ++I) Tick();
    EXPECT_EQ(NextStepCalls(), 1);
  }
}

}  // namespace
