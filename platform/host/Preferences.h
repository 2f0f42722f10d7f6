// What the player chose around the game and finds again at the next run: the mute, the
// window or the whole screen, with the window's place, and the block size. Kept in the settings
// file (platform/system/Settings.h), or as the same text wherever a platform keeps it (the
// browser's local storage); a file that cannot be written is said on stderr, never in a
// box: the game goes on as chosen.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/system/Settings.h"
#include "platform/system/Types.h"

namespace platform {

class TPreferences {
 public:
  // Reads the settings file, if there is one where SettingsPath says.
  TPreferences();
  // Over settings kept elsewhere: Text as last kept, and Keep to keep a new text.
  TPreferences(const std::string& Text, std::function<void(const std::string&)> Keep);

  // Before the form starts its first sound.
  void ApplyMute() const;
  void ToggleMute();

  bool Windowed() const { return Settings_.Windowed; }
  // The block size asked for in the settings, kScaleAuto for the platform's own.
  int Scale() const { return Settings_.Scale; }
  void SetWindowed(bool Windowed);
  // The window's place, kept if it is still on one of the work areas.
  TWindowPlace Window(const std::vector<TRect>& WorkAreas) const;
  // Kept when the program ends (SaveWindow), not at each step of a drag.
  void RememberWindow(const TWindowPlace& Place);
  void SaveWindow() const;

 private:
  void Save() const { Keep_(Settings_); }
  TSettings Settings_;
  std::function<void(const TSettings&)> Keep_;
  bool WindowMoved_ = false;
};

}  // namespace platform
