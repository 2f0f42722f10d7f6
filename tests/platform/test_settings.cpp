// The settings file: whatever is in it, reading gives settings the game can use, and what
// the game writes reads back the same, replacing the old file whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/Settings.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct TCase {
  const char* Name;
  std::string Text;
  bool Muted;
};

const TCase kCases[] = {
    {"empty", "", false},
    {"as written", "# comment\n[wispvire]\nmuted=1\n", true},
    {"spaces and CRLF", "  muted = 1 \r\n", true},
    {"false spelled out", "muted=false\n", false},
    {"true spelled out", "muted=true\n", true},
    {"out of range", "muted=2\n", false},
    {"not a number", "muted=yes please\n", false},
    {"no value", "muted=\n", false},
    {"no equals sign", "muted\n", false},
    {"unknown keys around", "volume=11\nmuted=1\nfullscreen=maybe\n", true},
    {"last one counts", "muted=1\nmuted=0\n", false},
    {"binary junk", std::string("\x00\xff\x01muted=1\x7f", 11), false},
    {"junk line then a good one", "\x01\x02\x03\nmuted=1\n", true},
};

TEST(Settings, ReadingAlwaysGivesUsableSettings) {
  for (const TCase& C : kCases) EXPECT_EQ(ParseSettings(C.Text).Muted, C.Muted) << C.Name;
}

class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    Dir_ = fs::temp_directory_path() / ("wv_settings_" + std::to_string(getpid()));
    fs::remove_all(Dir_);
    Path_ = (Dir_ / "wispvire" / "settings.ini").string();
  }
  void TearDown() override { fs::remove_all(Dir_); }
  fs::path Dir_;
  std::string Path_;
};

TEST_F(SettingsFile, MissingOrUnreadableGivesDefaults) {
  EXPECT_EQ(LoadSettings(Path_), TSettings{});
  fs::create_directories(Path_);  // a folder where the file should be
  EXPECT_EQ(LoadSettings(Path_), TSettings{});
}

TEST_F(SettingsFile, WrittenInFoldersItMakesAndReadBack) {
  ASSERT_TRUE(SaveSettings(Path_, TSettings{true}));
  EXPECT_EQ(LoadSettings(Path_), TSettings{true});
  ASSERT_TRUE(SaveSettings(Path_, TSettings{false}));
  EXPECT_EQ(LoadSettings(Path_), TSettings{false});
  EXPECT_FALSE(fs::exists(Path_ + ".tmp"));
}

TEST_F(SettingsFile, AFailedWriteLeavesTheOldFileWhole) {
  ASSERT_TRUE(SaveSettings(Path_, TSettings{true}));
  fs::create_directories(Path_ + ".tmp/blocker");  // the temporary file cannot be made
  EXPECT_FALSE(SaveSettings(Path_, TSettings{false}));
  EXPECT_EQ(LoadSettings(Path_), TSettings{true});
}

TEST(SettingsPath, FollowsTheConfigFolderVariables) {
  const char* OldConfig = std::getenv("XDG_CONFIG_HOME");
  const char* OldHome = std::getenv("HOME");
  const std::string SavedConfig = OldConfig ? OldConfig : "";
  const std::string SavedHome = OldHome ? OldHome : "";

  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  setenv("HOME", "/home/p", 1);
  EXPECT_EQ(SettingsPath(), "/cfg/wispvire/settings.ini");
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored
  EXPECT_EQ(SettingsPath(), "/home/p/.config/wispvire/settings.ini");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_EQ(SettingsPath(), std::nullopt);

  if (OldConfig) setenv("XDG_CONFIG_HOME", SavedConfig.c_str(), 1);
  if (OldHome) setenv("HOME", SavedHome.c_str(), 1);
}

}  // namespace
}  // namespace platform
