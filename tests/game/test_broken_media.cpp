// The whole game, headless, with each of its media files broken in turn: from the menu
// through three waves and back to the menu with Esc. A broken picture is shown once and
// its sprites come into being empty; a broken sound is silent; either way the game goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "actors/uDuck.h"
#include "platform/image/ImageCache.h"

namespace {

using namespace wv;
namespace fs = std::filesystem;

// Enough for a wave whose duck nobody hits to fly away and the dog to laugh.
constexpr int kStepTicks = 6000;

// Every file of the generated media, as "GFX/Name" or "SND/Name".
std::vector<std::string> MediaFiles() {
  std::vector<std::string> Files;
  for (const char* Folder : {"GFX", "SND"}) {
    std::error_code Ec;
    for (const auto& E : fs::directory_iterator(fs::path("MEDIA") / Folder, Ec)) {
      Files.push_back(std::string(Folder) + "/" + E.path().filename().string());
    }
  }
  std::sort(Files.begin(), Files.end());
  return Files;
}

class BrokenMedia : public ::testing::TestWithParam<std::string> {
 protected:
  // The generated media linked into a fresh folder, the file under test replaced by bytes
  // no reader accepts.
  void SetUp() override {
    const fs::path Source = fs::absolute("MEDIA");
    Dir = std::make_unique<wvtest::TempDirFixture>();
    for (const char* Folder : {"GFX", "SND"}) {
      fs::create_directories(fs::path("MEDIA") / Folder);
      for (const auto& E : fs::directory_iterator(Source / Folder)) {
        const std::string Name = std::string(Folder) + "/" + E.path().filename().string();
        if (Name == GetParam()) {
          Dir->Write("MEDIA/" + Name, Folder[0] == 'G' ? "BM broken" : "ID3 broken");
        } else {
          fs::create_symlink(E.path(), fs::path("MEDIA") / Name);
        }
      }
    }
    RandSeed = 0;
  }

  void TearDown() override { Dir.reset(); }

  // Ticks until Done holds; false when it did not within kStepTicks.
  bool TickUntil(const std::function<bool()>& Done) {
    for (int I = 0; I < kStepTicks && !App.Closed(); ++I) {
      if (Done()) return true;
      App.Tick();
    }
    return Done();
  }

  // The cursor over the middle of the duck in flight, so the shot hits and the round
  // gets its kill marker.
  void AimAtTheDuck() {
    for (int32_t I = 0; I < SpriteEngine->Count(); ++I) {
      const auto* Duck = dynamic_cast<const TDuck*>(SpriteEngine->Sprites.Items(I));
      if (Duck && !Duck->Dead) {
        App.MouseMove(Duck->X + Duck->FrameWidth / 2, Duck->Y + Duck->FrameHeight / 2);
        return;
      }
    }
  }

  platform::THeadlessApp App{640, 480};
  std::unique_ptr<wvtest::TempDirFixture> Dir;
};

TEST_P(BrokenMedia, TheGameGoesFromTheMenuThroughThreeWavesAndBack) {
  App.CreateForm(DuckForm);
  ASSERT_NE(DuckForm, nullptr) << "no game at all";
  App.Tick(10);
  ASSERT_EQ(DuckForm->State, gsMenu);
  App.MouseDown(platform::TShiftState{.Left = true});
  ASSERT_EQ(DuckForm->State, gsRoundIntro) << "no round started";
  for (int32_t Wave = 1; Wave <= 3; ++Wave) {
    ASSERT_TRUE(TickUntil([&] {
      return DuckForm->State == gsShooting && DuckForm->DucksLaunched == Wave;
    })) << "wave "
        << Wave << " never came; state " << int(DuckForm->State);
    AimAtTheDuck();
    App.MouseDown(platform::TShiftState{.Left = true});  // a hit, with its explosion
    EXPECT_EQ(DuckForm->Shots, 2) << "wave " << Wave;
    ASSERT_TRUE(TickUntil([&] { return DuckForm->State == gsWaveResult; }))
        << "wave " << Wave << " never ended";
  }
  EXPECT_GT(DuckForm->RoundKills, 0) << "no duck was hit";
  App.KeyDown(platform::VK_ESCAPE);
  EXPECT_EQ(DuckForm->State, gsMenu);
  App.Tick(10);
  App.KeyDown(platform::VK_ESCAPE);
  EXPECT_TRUE(App.Closed());
  EXPECT_EQ(App.ExitCode(), 0);

  const bool Picture = GetParam().rfind("GFX/", 0) == 0;
  const std::string Name = GetParam().substr(4);
  std::vector<std::string> Shown;
  for (const auto& M : App.Messages()) Shown.push_back(M.Caption + ": " + M.Text);
  if (Picture) {
    ASSERT_EQ(Shown.size(), 1u) << "one box for the broken picture, once";
    EXPECT_NE(Shown[0].find(Name), std::string::npos) << Shown[0];
  } else {
    EXPECT_TRUE(Shown.empty()) << Shown.front();
  }
  EXPECT_LE(platform::images::PeakBytesHeld(), platform::images::Budget());
}

// Without generated media there is nothing to break.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BrokenMedia);
INSTANTIATE_TEST_SUITE_P(EachFile, BrokenMedia, ::testing::ValuesIn(MediaFiles()),
                         [](const ::testing::TestParamInfo<std::string>& Info) {
                           std::string Name = Info.param;
                           for (char& C : Name) {
                             if (!std::isalnum(static_cast<unsigned char>(C))) C = '_';
                           }
                           return Name;
                         });

}  // namespace
