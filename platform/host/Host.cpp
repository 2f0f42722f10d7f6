/*
 * Owns the main form and passes events to it one at a time. The events and the paint go through
 * Deliver, which does nothing without a form, reports a handler's exception, turns a THalt into
 * the exit code and ends a form that asked to close. The form can therefore be gone after any
 * Deliver, and code that follows one checks Form_ again. Live, shared by the hosts, decides whose
 * devices are installed: a new host installs its own, and the end of the newest brings back those
 * beneath.
 */
#include "platform/host/Host.h"

#include <vector>

namespace platform {

namespace {

// The hosts alive, oldest first; the newest one's devices are installed.
std::vector<THost*> Live;

TDevices SystemDevices(const TDevices& Screen) {
  TDevices Devices;
  Devices.Audio = audio::TOutputKind::Device;
  Devices.ScreenWidth = Screen.ScreenWidth;
  Devices.ScreenHeight = Screen.ScreenHeight;
  return Devices;
}

// Devices, with what they leave unset taken from Below.
TDevices Over(TDevices Devices, const TDevices& Below) {
  if (!Devices.Audio) Devices.Audio = Below.Audio;
  // Width and height are taken as a pair: 800 by 0 over 1024 by 768 gives 1024 by 768. Clock and
  // MessageBox are not filled in, since their empty values already mean the system's.
  if (Devices.ScreenWidth <= 0 || Devices.ScreenHeight <= 0) {
    Devices.ScreenWidth = Below.ScreenWidth;
    Devices.ScreenHeight = Below.ScreenHeight;
  }
  return Devices;
}

void Install(const TDevices& Devices) {
  SetClockSource(Devices.Clock);
  if (Devices.Audio) audio::SelectOutput(*Devices.Audio);
  SetMessageBoxHook(Devices.MessageBox);
  if (Devices.ScreenWidth > 0 && Devices.ScreenHeight > 0) {
    called_by_backends::SetScreenSize(Devices.ScreenWidth, Devices.ScreenHeight);
  }
}

}  // namespace

THost::THost(TDevices Devices) {
  TDevices Screen;
  Screen.ScreenWidth = ScreenWidth();
  Screen.ScreenHeight = ScreenHeight();
  // Read before push_back, or Live.back() would be this host itself.
  Below_ = Live.empty() ? SystemDevices(Screen) : Live.back()->Devices_;
  Devices_ = Over(std::move(Devices), Below_);
  Live.push_back(this);
  Install(Devices_);
}

THost::~THost() {
  // FormDestroy runs while this host is still in Live, before other devices are put back.
  DestroyForm();
  const bool Newest = Live.back() == this;
  std::erase(Live, this);
  // A host that ends before a newer one leaves the newer one's devices in place.
  if (Newest) Install(Live.empty() ? Below_ : Live.back()->Devices_);
}

void THost::Adopt(std::unique_ptr<TForm> NewForm) {
  Form_ = std::move(NewForm);
  try {
    Form_->FormCreate();
  } catch (const THalt& H) {
    ExitCode_ = H.ExitCode;
  } catch (const std::exception& Error) {
    ReportEventError(Error.what());
    ExitCode_ = 1;
  }
  if (ExitCode_) {
    End();
    return;
  }
  EndIfClosing();
}

template <class F>
void THost::Deliver(F&& Handler) {
  if (!Form_) return;
  try {
    GuardEvent(Handler);
  } catch (const THalt& H) {
    ExitCode_ = H.ExitCode;
    End();
    return;
  }
  EndIfClosing();
}

void THost::EndIfClosing() {
  if (!Form_ || !Form_->Closing()) return;
  if (!ExitCode_) ExitCode_ = 0;
  End();
}

void THost::End() {
  DestroyForm();
  Closed_ = true;
}

void THost::DestroyForm() {
  if (!Form_) return;
  try {
    GuardEvent([this] { Form_->FormDestroy(); });
  } catch (const THalt& H) {
    // Replaces a code already set: a form that closed with 0 and halts with 3 here ends with 3.
    ExitCode_ = H.ExitCode;
  }
  Form_.reset();
}

bool THost::Step(bool TimerDue) {
  if (TimerDue) Deliver([this] { Form_->Timer1Timer(); });
  return PaintIfRequested();
}

bool THost::PaintIfRequested() {
  if (!Form_ || !Form_->PaintRequested()) return false;
  Paint();
  return Form_ != nullptr;
}

void THost::Paint() {
  if (!Form_) return;
  // Cleared first, so that an Invalidate made during FormPaint stays and brings another paint at
  // the next step.
  Form_->ClearPaintRequest();
  Deliver([this] { Form_->PaintFrame(); });
  if (Form_ && Screen_ != nullptr) Screen_->Present(Form_->Frame(), Form_->PaintedAreas());
}

void THost::MouseMove(TShiftState Shift, int X, int Y) {
  Deliver([this, Shift, X, Y] { Form_->FormMouseMove(Shift, X, Y); });
}

void THost::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  Deliver([this, Button, Shift, X, Y] { Form_->FormMouseDown(Button, Shift, X, Y); });
}

void THost::KeyDown(uint16_t Key, TShiftState Shift) {
  Deliver([this, Key, Shift] {
    // FormKeyDown takes the key by reference; what it writes there goes no further than this copy.
    uint16_t K = Key;
    Form_->FormKeyDown(K, Shift);
  });
}

void THost::Close() {
  Deliver([this] { Form_->Close(); });
}

void THost::SetScreenSize(int Width, int Height) {
  if (Width <= 0 || Height <= 0) return;
  Devices_.ScreenWidth = Width;
  Devices_.ScreenHeight = Height;
  // A newer host keeps its own screen until it ends and this one's comes back.
  if (!Live.empty() && Live.back() == this) called_by_backends::SetScreenSize(Width, Height);
}

void THost::Invalidate() {
  if (Form_) Form_->Invalidate();
}

}  // namespace platform
