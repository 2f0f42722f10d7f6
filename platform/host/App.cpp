#include "platform/host/App.h"

#include <cstdio>

#include "platform/host/Host.h"
#include "platform/host/Preferences.h"
#include "platform/host/StartOptions.h"

namespace platform {

TApplication Application;

TApplication::TApplication() = default;
TApplication::~TApplication() = default;

void TApplication::Adopt(std::unique_ptr<TForm> Form) {
  TPhysicalScreen Physical;
  TDevices Devices;
  // A game that cannot be seen is not started: no sound, no invisible process.
  const std::string Problem = backend::OpenDisplay(Physical, Devices);
  if (!Problem.empty()) {
    std::fprintf(stderr, "Wispvire: %s\n", Problem.c_str());
    return;
  }
  Preferences_ = backend::LoadPreferences();
  Options_ = ParseStartOptions(Arguments);
  if (Physical.Width > 0 && Physical.Height > 0) {
    const TScreenSize Screen = Logical(Physical);
    Devices.ScreenWidth = Screen.Width;
    Devices.ScreenHeight = Screen.Height;
  }
  Preferences_->ApplyMute();  // before the form starts its first sound
  Host_ = std::make_unique<THost>(std::move(Devices));
  Host_->Adopt(std::move(Form));
}

// The game lays out on the logical screen, at the block the player asked for or at the
// platform's scale; only the presentation knows the block.
TScreenSize TApplication::Logical(const TPhysicalScreen& Physical) const {
  return LogicalScreenSize(Physical.Width, Physical.Height, Physical.Scale,
                           Options_.Scale.value_or(Preferences_->Scale()));
}

void TApplication::ScreenChanged(const TPhysicalScreen& Physical) {
  if (!Host_ || Physical.Width <= 0 || Physical.Height <= 0) return;
  const TScreenSize Screen = Logical(Physical);
  Host_->SetScreenSize(Screen.Width, Screen.Height);
}

int TApplication::Run() {
  int ExitCode = 1;
  if (Host_) {
    const bool Windowed = Options_.Windowed.value_or(Preferences_->Windowed());
    const bool Shown =
        Host_->Form() == nullptr || backend::RunForm(*Host_, *Preferences_, Windowed);
    if (Shown && Host_->Running()) return 0;  // the platform runs it from here
    Host_->DestroyForm();
    if (Shown) ExitCode = Host_->ExitCode().value_or(0);
    Host_.reset();
  }
  backend::EndProgram(ExitCode);
  return ExitCode;
}

}  // namespace platform
