// The loop around the game that every backend runs: away means paused (no tick, the sound
// held, nothing caught up after), the program's own keys, the cursor after a paint, and the
// wait it gives the backend.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/headless/NoDevices.h"
#include "platform/audio/AudioOutput.h"
#include "platform/host/Host.h"
#include "platform/host/Loop.h"
#include "platform/host/Preferences.h"

namespace platform {
namespace {

uint64_t Now = 0;
uint64_t ReadNow() {
  return Now;
}

class TCountingForm : public TForm {
 public:
  void Timer1Timer() override { ++Ticks; }
  void FormPaint() override { ++Paints; }
  int Ticks = 0;
  int Paints = 0;
};

class LoopTest : public ::testing::Test {
 protected:
  LoopTest() {
    Now = 1000;
    TDevices Devices;
    Devices.Audio = audio::TOutputKind::Manual;
    Host = std::make_unique<THost>(std::move(Devices));
    auto Owned = std::make_unique<TCountingForm>();
    Form = Owned.get();
    Host->Adopt(std::move(Owned));
    Loop = std::make_unique<TLoop>(*Host, nullptr, &ReadNow);
    audio::HoldOutput(false);
  }
  ~LoopTest() override { audio::HoldOutput(false); }

  // Runs passes as a backend would, waiting what each asks, up to and at Until.
  void RunUntil(uint64_t Until) {
    while (Now <= Until) {
      const uint64_t Wait = Loop->Pass();
      Now += Wait == 0 ? 1 : Wait;
    }
  }

  std::unique_ptr<THost> Host;
  TCountingForm* Form = nullptr;
  std::unique_ptr<TLoop> Loop;
};

TEST_F(LoopTest, TicksEveryPeriodAndWaitsForTheNext) {
  EXPECT_EQ(Loop->Pass(), uint64_t(kTimerIntervalMs));
  EXPECT_EQ(Form->Paints, 1) << "the first pass paints the whole form";
  EXPECT_EQ(Form->Ticks, 0);
  Now += 15;
  Loop->Pass();
  EXPECT_EQ(Form->Ticks, 1);
  RunUntil(1000 + 15 * 100);
  EXPECT_EQ(Form->Ticks, 100);
  EXPECT_EQ(Loop->TickCount(), 100u);
}

// Every way of being away, and the window that never had the focus: away, no tick runs and
// the sound stands; back, both go on together, the next tick a period later.
TEST_F(LoopTest, AwayHoldsTicksAndSoundAndNothingIsCaughtUpAfter) {
  struct TCase {
    const char* Name;
    bool Focused;
    bool Hidden;
    bool Away;
  };
  const TCase kCases[] = {
      {"focus lost", false, false, true},
      {"minimised with the focus", true, true, true},
      {"minimised without it", false, true, true},
      {"back", true, false, false},
  };
  Loop->SetFocused(true);
  RunUntil(1300);
  for (const TCase& Case : kCases) {
    SCOPED_TRACE(Case.Name);
    Loop->SetFocused(Case.Focused);
    Loop->SetHidden(Case.Hidden);
    const int TicksBefore = Form->Ticks;
    EXPECT_EQ(Loop->Pass(), Case.Away ? TLoop::kAwayWaitMs : uint64_t(kTimerIntervalMs));
    EXPECT_EQ(Loop->Away(), Case.Away);
    EXPECT_EQ(audio::OutputHeld(), Case.Away);
    Now += 5000;
    Loop->Pass();
    EXPECT_EQ(Form->Ticks - TicksBefore, Case.Away ? 0 : 1) << "one tick, none caught up";
  }
  // The manual output renders nothing while held.
  Loop->SetFocused(false);
  Loop->Pass();
  std::vector<int16_t> Out;
  audio::RenderManual(64, &Out);
  EXPECT_TRUE(Out.empty());
}

TEST_F(LoopTest, AWindowThatNeverHadTheFocusStillPlays) {
  Loop->SetFocused(false);
  RunUntil(1000 + 15 * 10);
  EXPECT_FALSE(Loop->Away());
  EXPECT_EQ(Form->Ticks, 10);
  Loop->SetHidden(true);
  Loop->Pass();
  EXPECT_TRUE(Loop->Away()) << "hidden is away, focus or not";
}

// M mutes through the player's preferences, which keep it; the game never sees the key.
TEST_F(LoopTest, MMutesAndThePreferencesKeepIt) {
  std::string Kept;
  TPreferences Preferences("", [&](const std::string& Text) { Kept = Text; });
  TLoop WithPreferences(*Host, &Preferences, &ReadNow);
  ASSERT_FALSE(audio::Muted());
  EXPECT_EQ(WithPreferences.Key('M', {}, false), TOwnKey::Mute);
  EXPECT_TRUE(audio::Muted());
  EXPECT_NE(Kept.find("muted=1"), std::string::npos) << Kept;
  EXPECT_EQ(WithPreferences.Key('M', {}, true), TOwnKey::None) << "a held key repeats";
  WithPreferences.Key('M', {}, false);
  EXPECT_FALSE(audio::Muted());
}

TEST(OwnKeys, MAloneMutesF11AndAltEnterSwitchTheWindow) {
  struct TCase {
    uint16_t Key;
    TShiftState Shift;
    bool Repeated;
    TOwnKey Own;
  };
  const TCase kCases[] = {
      {'M', {}, false, TOwnKey::Mute},
      {'M', {}, true, TOwnKey::None},
      {'M', {.Ctrl = true}, false, TOwnKey::None},
      {'M', {.Shift = true}, false, TOwnKey::None},
      {VK_F11, {}, false, TOwnKey::SwitchWindow},
      {VK_F11, {.Alt = true}, false, TOwnKey::None},
      {13, {.Alt = true}, false, TOwnKey::SwitchWindow},
      {13, {}, false, TOwnKey::None},
      {13, {.Ctrl = true, .Alt = true}, false, TOwnKey::None},
      {VK_ESCAPE, {}, false, TOwnKey::None},
  };
  for (const TCase& Case : kCases) {
    SCOPED_TRACE(Case.Key);
    EXPECT_EQ(OwnKeyOf(Case.Key, Case.Shift, Case.Repeated), Case.Own);
  }
}

// The cursor is set after the first paint and again only when the game changes its mind.
TEST_F(LoopTest, TheCursorFollowsTheGameAfterAPaint) {
  const int Before = headless::CursorRecord().Changes;
  Loop->Pass();
  EXPECT_EQ(headless::CursorRecord().Changes, Before + 1);
  EXPECT_EQ(headless::CursorRecord().Visible, called_by_backends::CursorCount() >= 0);
  RunUntil(1100);
  EXPECT_EQ(headless::CursorRecord().Changes, Before + 1) << "set again without a change";
  ShowCursor(called_by_backends::CursorCount() >= 0 ? false : true);
  Host->Invalidate();
  Loop->Pass();
  EXPECT_EQ(headless::CursorRecord().Changes, Before + 2);
  EXPECT_EQ(headless::CursorRecord().Visible, called_by_backends::CursorCount() >= 0);
}

}  // namespace
}  // namespace platform
