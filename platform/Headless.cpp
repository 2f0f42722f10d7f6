/*
 * Drives a form without a window: the caller advances a manual clock and sends input, and sound,
 * message boxes and the exit code are kept for it to read. Events pass through Dispatch, which
 * turns a THalt into an exit code and lets AfterEvent destroy a form that is closing.
 */
#include "platform/Headless.h"

#include "platform/AudioOutput.h"
#include "platform/Backend.h"
#include "platform/Dialogs.h"
#include "platform/ImageCache.h"

namespace platform {

THeadlessApp::THeadlessApp(int ScreenW, int ScreenH) {
  backend::SetScreenSize(ScreenW, ScreenH);
  SetClockSource(&Clock_);
  audio::SelectOutput(audio::TOutputKind::Manual);
  // Every headless run starts as a fresh program: no picture decoded, none reported.
  images::Clear();
  SetMessageBoxHook([this](const std::string& Text, const std::string& Caption) {
    Messages_.push_back({Text, Caption});
  });
}

THeadlessApp::~THeadlessApp() {
  // The form goes first, while its clock, output and message hook are still in place; the hook
  // holds this object and must not outlive it.
  DestroyForm();
  SetMessageBoxHook({});
  audio::SelectOutput(audio::TOutputKind::Sdl);
  SetClockSource(nullptr);
}

void THeadlessApp::Adopt(std::unique_ptr<TForm> NewForm) {
  Form_ = std::move(NewForm);
  try {
    Form_->FormCreate();
  } catch (const THalt& H) {
    ExitCode_ = H.ExitCode;
  } catch (const std::exception& Error) {
    // As the application does: a start-up that cannot finish fails the program.
    ReportEventError(Error.what());
    ExitCode_ = 1;
  }
  if (ExitCode_) {
    // FormDestroy runs even after a failed FormCreate, so it must cope with a half-built form.
    DestroyForm();
    Closed_ = true;
    return;
  }
  AfterEvent();
}

template <class F>
void THeadlessApp::Dispatch(F&& Handler) {
  if (!Form_) return;
  try {
    GuardEvent(Handler);
  } catch (const THalt& H) {
    ExitCode_ = H.ExitCode;
    DestroyForm();
    Closed_ = true;
    return;
  }
  AfterEvent();
}

void THeadlessApp::AfterEvent() {
  if (Form_ && Form_->Closing()) {
    DestroyForm();
    Closed_ = true;
    // A halt inside FormDestroy may already have set a code, which is kept.
    if (!ExitCode_) ExitCode_ = 0;
  }
}

void THeadlessApp::DestroyForm() {
  if (!Form_) return;
  try {
    GuardEvent([this] { Form_->FormDestroy(); });
  } catch (const THalt& H) {
    ExitCode_ = H.ExitCode;
  }
  Form_.reset();
}

void THeadlessApp::AdvanceTime(uint64_t Ms) {
  Clock_.Advance(Ms);
  // Carries the fraction of a frame over: at 44100 frames a second, 15 ms are 661.5, so calls
  // render 661 and 662 in turn.
  AudioFrameDebt_ += double(Ms) * audio::kSampleRate / 1000.0;
  const auto Frames = size_t(AudioFrameDebt_);
  AudioFrameDebt_ -= double(Frames);
  audio::RenderManual(Frames, CaptureAudio ? &Audio_ : nullptr);
}

void THeadlessApp::Tick(int Count) {
  // Form_ is tested again on each round, as a tick may close the form.
  for (int I = 0; I < Count && Form_; ++I) {
    AdvanceTime(kTimerIntervalMs);
    Dispatch([this] { Form_->Timer1Timer(); });
    if (Form_ && Form_->PaintRequested()) Paint();
  }
}

void THeadlessApp::Paint() {
  if (!Form_) return;
  // Cleared before painting, so a request made while painting is kept for the next tick.
  Form_->ClearPaintRequest();
  Dispatch([this] { Form_->PaintFrame(); });
}

void THeadlessApp::MouseMove(int X, int Y) {
  Dispatch([this, X, Y] { Form_->FormMouseMove(TShiftState{}, X, Y); });
}

void THeadlessApp::MouseDown(TShiftState Shift, TMouseButton Button) {
  Dispatch([this, Shift, Button] { Form_->FormMouseDown(Button, Shift, 0, 0); });
}

void THeadlessApp::KeyDown(uint16_t Key) {
  Dispatch([this, Key] {
    uint16_t K = Key;
    Form_->FormKeyDown(K, TShiftState{});
  });
}

const TBitmap& THeadlessApp::Screen() const {
  // Static because the method returns a reference, which must stay valid when there is no form.
  static const TBitmap Empty;
  return Form_ ? Form_->Frame() : Empty;
}

}  // namespace platform
