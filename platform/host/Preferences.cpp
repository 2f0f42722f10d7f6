/*
 * Holds the player's settings in memory and hands them whole to Keep_ at each save. The two
 * constructors differ in where they read from and where that save goes: a file, or a caller's
 * function that takes the settings as text.
 */
#include "platform/host/Preferences.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "platform/audio/AudioOutput.h"
#include "platform/host/WindowPlace.h"

namespace platform {

TPreferences::TPreferences() {
  const std::optional<std::string> Path = SettingsPath();
  if (!Path) {
    // Without a path Keep_ still needs a target, since calling an empty std::function throws.
    Keep_ = [](const TSettings&) {};
    return;
  }
  Settings_ = LoadSettings(*Path);
  Keep_ = [Path = *Path](const TSettings& Settings) {
    if (!SaveSettings(Path, Settings))
      std::fprintf(stderr, "Wispvire: cannot write the settings to %s\n", Path.c_str());
  };
}

TPreferences::TPreferences(const std::string& Text, std::function<void(const std::string&)> Keep)
    : Settings_(ParseSettings(Text)), Keep_([Keep = std::move(Keep)](const TSettings& Settings) {
        Keep(FormatSettings(Settings));
      }) {}

void TPreferences::ApplyMute() const {
  audio::SetMuted(Settings_.Muted);
}

void TPreferences::ToggleMute() {
  Settings_.Muted = !Settings_.Muted;
  audio::SetMuted(Settings_.Muted);
  Save();
}

void TPreferences::SetWindowed(bool Windowed) {
  Settings_.Windowed = Windowed;
  Save();
}

TWindowPlace TPreferences::Window(const std::vector<TRect>& WorkAreas) const {
  return PlaceWindow(Settings_.Window, WorkAreas);
}

void TPreferences::RememberWindow(const TWindowPlace& Place) {
  // Stays true once set: a window moved away and back again is still written by SaveWindow.
  WindowMoved_ |= !(Place == Settings_.Window);
  Settings_.Window = Place;
}

void TPreferences::SaveWindow() const {
  if (WindowMoved_) Save();
}

}  // namespace platform
