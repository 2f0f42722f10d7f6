// The player's settings that outlast a run, kept as a small text file of `key=value` lines
// in the user's configuration folder. Reading never fails: a missing, unreadable or damaged
// file, an unknown key or a value out of range gives the default for what it concerns.
// Writing goes to a temporary file first, renamed over the old one, so a crash mid-write
// leaves the old settings whole.
#pragma once
#include <optional>
#include <string>

namespace platform {

// The last place of the game's window on the desktop, in pixels; Width 0 when none is kept.
struct TWindowPlace {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;

  bool operator==(const TWindowPlace&) const = default;
};

struct TSettings {
  bool Muted = false;
  bool Windowed = false;  // played in a window rather than on the whole screen
  TWindowPlace Window;    // kept only whole: all four numbers, each in range
  int Scale = 0;          // the block size asked for (platform/canvas/Scale.h); 0: auto

  bool operator==(const TSettings&) const = default;
};

// The settings in Text, line by line; anything not understood is left at its default.
TSettings ParseSettings(const std::string& Text);
std::string FormatSettings(const TSettings& Settings);

// $XDG_CONFIG_HOME/wispvire/settings.ini, else ~/.config/wispvire/settings.ini; nothing
// when neither variable is set to an absolute path. On Windows, %APPDATA%\Wispvire first.
std::optional<std::string> SettingsPath();

TSettings LoadSettings(const std::string& Path);
// False when the file could not be written; the old one, if any, is then untouched.
bool SaveSettings(const std::string& Path, const TSettings& Settings);

}  // namespace platform
