#include "platform/host/Loop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/audio/AudioOutput.h"
#include "platform/host/Host.h"
#include "platform/host/Preferences.h"

namespace platform {
namespace {

constexpr uint16_t kKeyM = 'M';
constexpr uint16_t kKeyReturn = 13;

bool FirstFrameOnly() {
  const char* Value = std::getenv("WISPVIRE_FIRST_FRAME_ONLY");
  return Value != nullptr && std::strcmp(Value, "1") == 0;
}

// On the steady clock, which is CLOCK_MONOTONIC where there is one, as the pace report's.
void ReportFirstFrame() {
  const auto Now = std::chrono::steady_clock::now().time_since_epoch();
  std::printf(
      "first-frame-ns %lld\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(Now).count()));
  std::fflush(stdout);
}

}  // namespace

TOwnKey OwnKeyOf(uint16_t Key, TShiftState Shift, bool Repeated) {
  if (Repeated) return TOwnKey::None;
  const bool Plain = !Shift.Shift && !Shift.Ctrl && !Shift.Alt;
  const bool AltOnly = Shift.Alt && !Shift.Shift && !Shift.Ctrl;
  if (Key == kKeyM && Plain) return TOwnKey::Mute;
  if (Key == VK_F11 && Plain) return TOwnKey::SwitchWindow;
  if (Key == kKeyReturn && AltOnly) return TOwnKey::SwitchWindow;
  return TOwnKey::None;
}

TLoop::TLoop(THost& Host, TPreferences* Preferences, TClock NowMs)
    : Host_(Host),
      Preferences_(Preferences),
      Now_(NowMs),
      Ticks_(NowMs()),
      TimeStartUp_(FirstFrameOnly()) {
  Host_.Invalidate();
}

void TLoop::SetFocused(bool Focused) {
  Focused_ = Focused;
  HadFocus_ |= Focused;
}

void TLoop::SetHidden(bool Hidden) {
  Hidden_ = Hidden;
}

TOwnKey TLoop::Key(uint16_t Key, TShiftState Shift, bool Repeated) {
  const TOwnKey Own = OwnKeyOf(Key, Shift, Repeated);
  if (Own == TOwnKey::Mute && Preferences_ != nullptr) Preferences_->ToggleMute();
  return Own;
}

uint64_t TLoop::Pass() {
  if (!Host_.Running()) return 0;
  const uint64_t NowMs = Now_();
  // The sound is held and freed in the same pass as the ticks stop and go on.
  if (Ticks_.SetAway(PresenceAway(), NowMs)) audio::HoldOutput(Ticks_.Away());
  if (Ticks_.Away()) return kAwayWaitMs;
  const bool TimerDue = Ticks_.TakeDue(NowMs);
  if (TimerDue) {
    ++TickCount_;
    Pace_.Tick();
  }
  if (Host_.Step(TimerDue)) AfterPaint();
  return Host_.Running() ? Ticks_.WaitMs(Now_()) : 0;
}

void TLoop::AfterPaint() {
  Pace_.Paint();
  // Once the window shows (a window gets its own cursor again when it first gets its
  // surface), then whenever the game changed its mind.
  const bool Shown = called_by_backends::CursorCount() >= 0;
  if (CursorShown_ != Shown) {
    backend::SetCursorVisible(Shown);
    CursorShown_ = Shown;
  }
  if (!Painted_) {
    Painted_ = true;
    if (TimeStartUp_) {
      ReportFirstFrame();
      Host_.Close();
    }
  }
}

}  // namespace platform
