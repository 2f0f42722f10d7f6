// The player's choices around the game, kept as the settings' text wherever the platform
// keeps it: each choice is kept when made, a window's place only when the run ends and only
// if it moved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/host/Preferences.h"

namespace platform {
namespace {

class Preferences : public testing::Test {
 protected:
  void TearDown() override { audio::SetMuted(false); }
  TPreferences Over(const std::string& Text) {
    return TPreferences(Text, [this](const std::string& Kept) { Kept_.push_back(Kept); });
  }
  std::vector<std::string> Kept_;
};

TEST_F(Preferences, AMuteIsAppliedAndKeptWhenToggled) {
  TPreferences P = Over("muted=1\n");
  P.ApplyMute();
  EXPECT_TRUE(audio::Muted());
  EXPECT_TRUE(Kept_.empty()) << "nothing changed, nothing to keep";
  P.ToggleMute();
  EXPECT_FALSE(audio::Muted());
  ASSERT_EQ(Kept_.size(), 1u);
  EXPECT_FALSE(ParseSettings(Kept_.back()).Muted);
}

TEST_F(Preferences, AWindowsPlaceIsKeptAtTheEndOnlyIfItMoved) {
  const std::vector<TRect> Screen = {{0, 0, 1920, 1050}};
  TPreferences P =
      Over("windowed=1\nwindow_left=10\nwindow_top=20\nwindow_width=800\nwindow_height=450\n");
  EXPECT_TRUE(P.Windowed());
  const TWindowPlace Kept{10, 20, 800, 450};
  EXPECT_EQ(P.Window(Screen), Kept);
  P.RememberWindow(Kept);
  P.SaveWindow();
  EXPECT_TRUE(Kept_.empty()) << "kept a window that did not move";
  const TWindowPlace Moved{30, 40, 1024, 576};
  P.RememberWindow(Moved);
  EXPECT_TRUE(Kept_.empty()) << "kept at each step of a drag";
  P.SaveWindow();
  ASSERT_EQ(Kept_.size(), 1u);
  EXPECT_EQ(ParseSettings(Kept_.back()).Window, Moved);
  P.SetWindowed(false);
  ASSERT_EQ(Kept_.size(), 2u);
  EXPECT_FALSE(ParseSettings(Kept_.back()).Windowed);
  EXPECT_EQ(ParseSettings(Kept_.back()).Window, Moved);
}

}  // namespace
}  // namespace platform
