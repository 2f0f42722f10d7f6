// What each backend supplies to the portable platform calls: SdlMessageBox.cpp and
// SdlAudioDevice.cpp on the desktop, WebDialogs.cpp and WebAudioDevice.cpp in the browser.
// Internal to the platform layer.
#pragma once
#include <string>

namespace platform::backend {

// Shows a modal box with Text, Caption and an OK button on the backend's display until it
// is closed; false when there is none to show it on.
bool ShowBox(const std::string& Text, const std::string& Caption);

// The system's sound device, fed from the mixer: opens it (a BASS error code), lets it
// start pulling, and closes it; the mixer is not read once it is closed.
int OpenAudioDevice();
void StartAudioDevice();
void CloseAudioDevice();

}  // namespace platform::backend
