// The seams of a process without display or sound card (tests, benchmarks, fuzzing): no box
// can be shown, so its text goes to standard error; no sound device opens, so the game takes
// its no-sound path unless a host chose the manual output. The program's application
// creates the form and ends it, so a headless build of the program checks its start.
#include "backends/headless/NoDevices.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/Bass.h"
#include "platform/host/App.h"
#include "platform/host/Host.h"
#include "platform/host/Preferences.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Files.h"

namespace platform {

bool backend::ShowBox(const std::string& /*Text*/, const std::string& /*Caption*/) {
  return false;
}

// A test's game reads its media from the test's own folder, never from beside the test program.
std::string backend::ProgramFolder() {
  return {};
}

int backend::OpenAudioDevice() {
  return BASS_ERROR_DEVICE;
}
void backend::StartAudioDevice() {}
void backend::CloseAudioDevice() {}
void backend::HoldAudioDevice(bool /*Hold*/) {}

namespace {
TCursorRecord Cursor;
}  // namespace

void backend::SetCursorVisible(bool Visible) {
  Cursor.Visible = Visible;
  ++Cursor.Changes;
}

namespace headless {
const TCursorRecord& CursorRecord() {
  return Cursor;
}
}  // namespace headless

// No screen; the sound is rendered on demand (nothing asks for it here).
std::string backend::OpenDisplay(TPhysicalScreen& /*Physical*/, TDevices& Devices) {
  Devices.Audio = audio::TOutputKind::Manual;
  return "";
}

// Nothing kept from one run to the next.
std::unique_ptr<TPreferences> backend::LoadPreferences() {
  return std::make_unique<TPreferences>(std::string(), [](const std::string& /*Text*/) {});
}

// The form is created and ended: the start is what a headless run of the program checks.
bool backend::RunForm(THost& /*Host*/, TPreferences& /*Preferences*/, bool /*Windowed*/) {
  return true;
}

void backend::EndProgram(int /*ExitCode*/) {}

}  // namespace platform
