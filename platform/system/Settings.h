// The player's settings that outlast a run, kept as a small text file of `key=value` lines
// in the user's configuration folder. Reading never fails: a missing, unreadable or damaged
// file, an unknown key or a value out of range gives the default for what it concerns.
// Writing goes to a temporary file first, renamed over the old one, so a crash mid-write
// leaves the old settings whole.
#pragma once
#include <optional>
#include <string>

namespace platform {

struct TSettings {
  bool Muted = false;

  bool operator==(const TSettings&) const = default;
};

// The settings in Text, line by line; anything not understood is left at its default.
TSettings ParseSettings(const std::string& Text);
std::string FormatSettings(const TSettings& Settings);

// $XDG_CONFIG_HOME/wispvire/settings.ini, else ~/.config/wispvire/settings.ini; nothing
// when neither variable is set to an absolute path.
std::optional<std::string> SettingsPath();

TSettings LoadSettings(const std::string& Path);
// False when the file could not be written; the old one, if any, is then untouched.
bool SaveSettings(const std::string& Path, const TSettings& Settings);

}  // namespace platform
