/*
 * Drives a host by hand: the methods inject input events, request a paint, or move the test clock
 * and render the matching length of sound. A tick advances time before it steps the host, so the
 * step already sees the new time. A mouse press reuses the position stored by the last move.
 */
#include "backends/headless/Headless.h"

#include "platform/image/ImageCache.h"

namespace platform {

THeadlessApp::THeadlessApp(int ScreenW, int ScreenH)
    : Host_(TDevices{&Clock_, audio::TOutputKind::Manual,
                     [this](const std::string& Text, const std::string& Caption) {
                       Messages_.push_back({Text, Caption});
                     },
                     ScreenW, ScreenH}) {
  // Every headless run starts as a fresh program: no picture decoded, none reported.
  images::Clear();
}

THeadlessApp::~THeadlessApp() = default;

void THeadlessApp::AdvanceTime(uint64_t Ms) {
  Clock_.Advance(Ms);
  // The fraction of a frame left over carries into the next call, so short advances don't lose
  // sound: two advances worth 661.5 frames each render 661, then 662.
  AudioFrameDebt_ += double(Ms) * audio::kSampleRate / 1000.0;
  const auto Frames = size_t(AudioFrameDebt_);
  AudioFrameDebt_ -= double(Frames);
  audio::RenderManual(Frames, CaptureAudio ? &Audio_ : nullptr);
}

void THeadlessApp::Tick(int Count) {
  for (int I = 0; I < Count && Host_.Running(); ++I) {
    AdvanceTime(kTimerIntervalMs);
    Host_.Step(true);
  }
}

void THeadlessApp::Paint() {
  Host_.Paint();
}

void THeadlessApp::MouseMove(int X, int Y) {
  Mouse_ = TPoint{X, Y};
  Host_.MouseMove(TShiftState{}, X, Y);
}

void THeadlessApp::MouseDown(TShiftState Shift, TMouseButton Button) {
  Host_.MouseDown(Button, Shift, Mouse_.X, Mouse_.Y);
}

void THeadlessApp::KeyDown(uint16_t Key) {
  Host_.KeyDown(Key, TShiftState{});
}

const TBitmap& THeadlessApp::Screen() const {
  static const TBitmap Empty;
  return Host_.Form() != nullptr ? Host_.Form()->Frame() : Empty;
}

}  // namespace platform
