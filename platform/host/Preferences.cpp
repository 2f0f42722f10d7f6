#include "platform/host/Preferences.h"

#include <cstdio>

#include "platform/audio/AudioOutput.h"
#include "platform/host/WindowPlace.h"

namespace platform {

TPreferences::TPreferences() : Path_(SettingsPath()) {
  if (Path_) Settings_ = LoadSettings(*Path_);
}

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
  WindowMoved_ |= !(Place == Settings_.Window);
  Settings_.Window = Place;
}

void TPreferences::SaveWindow() const {
  if (WindowMoved_) Save();
}

void TPreferences::Save() const {
  if (Path_ && !SaveSettings(*Path_, Settings_))
    std::fprintf(stderr, "Wispvire: cannot write the settings to %s\n", Path_->c_str());
}

}  // namespace platform
