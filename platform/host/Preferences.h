// What the player chose around the game and finds again at the next run: the mute, and the
// window or the whole screen, with the window's place. Kept in the settings file
// (platform/system/Settings.h); a file that cannot be written is said on stderr, never in
// a box: the game goes on as chosen.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/system/Settings.h"
#include "platform/system/Types.h"

namespace platform {

class TPreferences {
 public:
  // Reads the settings file, if there is one where SettingsPath says.
  TPreferences();

  // Before the form starts its first sound.
  void ApplyMute() const;
  void ToggleMute();

  bool Windowed() const { return Settings_.Windowed; }
  void SetWindowed(bool Windowed);
  // The window's place, kept if it is still on one of the work areas.
  TWindowPlace Window(const std::vector<TRect>& WorkAreas) const;
  // Kept when the program ends (SaveWindow), not at each step of a drag.
  void RememberWindow(const TWindowPlace& Place);
  void SaveWindow() const;

 private:
  void Save() const;
  std::optional<std::string> Path_;
  TSettings Settings_;
  bool WindowMoved_ = false;
};

}  // namespace platform
