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

// Runs the settings through each of their stages: text to values with ParseSettings, values to
// text and back with FormatSettings, then real files with SaveSettings and LoadSettings, and last
// the choice of path. The parsing cases compare whole TSettings values, so a bad line that
// disturbs another setting is noticed too. The file tests work in a temporary folder of their own.
// The path test changes the process's environment and puts it back at its end.
struct TCase {
  const char* Name;
  // A std::string rather than a C string, because the binary case holds a zero byte and gives its
  // length of 11 explicitly.
  std::string Text;
  TSettings Want;
};

// Settings with the given values, the rest at their defaults.
constexpr TSettings Make(bool Muted, bool Windowed = false, TWindowPlace Window = {}) {
  TSettings S;
  S.Muted = Muted;
  S.Windowed = Windowed;
  S.Window = Window;
  return S;
}

constexpr TSettings kMuted = Make(true);
constexpr TSettings Scaled(int Scale) {
  TSettings S;
  S.Scale = Scale;
  return S;
}
// The negative left edge is deliberate: it is an accepted value and must survive both parsing and
// writing.
constexpr TWindowPlace kPlace{-40, 30, 1280, 720};

// An empty Want means all defaults. A line that cannot be used is passed over and the others still
// count, but the four window values stand or fall together: one that is absent, malformed or out
// of range drops the whole place.
const TCase kCases[] = {
    {"empty", "", {}},
    {"as written", "# comment\n[wispvire]\nmuted=1\n", kMuted},
    {"spaces and CRLF", "  muted = 1 \r\n", kMuted},
    {"false spelled out", "muted=false\n", {}},
    {"true spelled out", "muted=true\n", kMuted},
    {"out of range", "muted=2\n", {}},
    {"not a number", "muted=yes please\n", {}},
    {"no value", "muted=\n", {}},
    {"no equals sign", "muted\n", {}},
    {"unknown keys around", "volume=11\nmuted=1\nfullscreen=maybe\n", kMuted},
    {"last one counts", "muted=1\nmuted=0\n", {}},
    {"binary junk", std::string("\x00\xff\x01muted=1\x7f", 11), {}},
    {"junk line then a good one", "\x01\x02\x03\nmuted=1\n", kMuted},
    {"a window and its place",
     "windowed=1\nwindow_left=-40\nwindow_top=30\nwindow_width=1280\nwindow_height=720\n",
     Make(false, true, kPlace)},
    {"a place without a height is no place",
     "window_left=-40\nwindow_top=30\nwindow_width=1280\n",
     {}},
    {"a window too small to play in",
     "window_left=0\nwindow_top=0\nwindow_width=20\nwindow_height=720\n",
     {}},
    {"a place off any screen's range",
     "window_left=99999\nwindow_top=0\nwindow_width=1280\nwindow_height=720\n",
     {}},
    {"numbers with trailing junk",
     "window_left=0px\nwindow_top=0\nwindow_width=1280\nwindow_height=720\n",
     {}},
    {"a damaged flag keeps the rest", "windowed=2\nmuted=1\n", kMuted},
    {"a block size asked for", "scale=3\n", Scaled(3)},
    {"the platform's scale", "scale=2\nscale=auto\n", {}},
    {"no block of 0", "scale=0\n", {}},
    {"no block beyond the largest", "scale=9\n", {}},
    {"no fractional block", "scale=1.5\n", {}},
};

TEST(Settings, ReadingAlwaysGivesUsableSettings) {
  for (const TCase& C : kCases) EXPECT_EQ(ParseSettings(C.Text), C.Want) << C.Name;
}

TEST(Settings, WhatIsWrittenReadsBackTheSame) {
  for (const TSettings& S : {TSettings{}, Make(true, true, kPlace), Make(false, true), Scaled(2)})
    EXPECT_EQ(ParseSettings(FormatSettings(S)), S);
}

class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time out of each other's folder.
    Dir_ = fs::temp_directory_path() / ("wv_settings_" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left. The folder is not created
    // here, so SaveSettings has to make the whole path itself.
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
  ASSERT_TRUE(SaveSettings(Path_, kMuted));
  EXPECT_EQ(LoadSettings(Path_), kMuted);
  // A second save to the same path, so it has to replace an existing file and not just create one.
  ASSERT_TRUE(SaveSettings(Path_, TSettings{}));
  EXPECT_EQ(LoadSettings(Path_), TSettings{});
  EXPECT_FALSE(fs::exists(Path_ + ".tmp"));
}

TEST_F(SettingsFile, AFailedWriteLeavesTheOldFileWhole) {
  ASSERT_TRUE(SaveSettings(Path_, kMuted));
  // A folder with something in it takes the temporary file's name, so that name cannot be opened
  // for writing.
  fs::create_directories(Path_ + ".tmp/blocker");  // the temporary file cannot be made
  EXPECT_FALSE(SaveSettings(Path_, TSettings{}));
  EXPECT_EQ(LoadSettings(Path_), kMuted);
}

TEST(SettingsPath, FollowsTheConfigFolderVariables) {
  const char* OldConfig = std::getenv("XDG_CONFIG_HOME");
  const char* OldHome = std::getenv("HOME");
  // The values are copied at once because later calls of setenv or unsetenv may invalidate what
  // getenv returned. A null pointer must not reach the std::string constructor.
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

  // Both variables are unset at this point, so one that did not exist before needs no further
  // step. The old pointers are only tested for null here; the text comes from the copies.
  if (OldConfig) setenv("XDG_CONFIG_HOME", SavedConfig.c_str(), 1);
  if (OldHome) setenv("HOME", SavedHome.c_str(), 1);
}

}  // namespace
}  // namespace platform
