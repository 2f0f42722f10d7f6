// When a host's loop runs the form's timer: every kTimerIntervalMs on the backend's
// millisecond clock. A tick run late keeps the schedule: the next comes at once, so a busy
// machine's scheduling delays do not slow the game. Only a stall of several periods (a
// suspended process, a dragged window) is dropped rather than replayed in a burst. While
// the player is away from the game no tick is due; back, the next comes a period later.
#pragma once
#include <cstdint>

#include "platform/host/Form.h"

namespace platform {

class TTickSchedule {
 public:
  explicit TTickSchedule(uint64_t NowMs) { Restart(NowMs); }

  // The next tick a period after NowMs, none to catch up: after time the game did not run.
  void Restart(uint64_t NowMs) { Next_ = NowMs + kTimerIntervalMs; }
  // How long the loop may wait for events before the next tick is due.
  uint64_t WaitMs(uint64_t NowMs) const { return Next_ > NowMs ? Next_ - NowMs : 0; }
  // The player left the game (true) or came back at NowMs. True when that changes whether
  // the player is away, for the backend to hold or free the sound with it.
  bool SetAway(bool Away, uint64_t NowMs) {
    if (Away == Away_) return false;
    Away_ = Away;
    Restart(NowMs);
    return true;
  }
  bool Away() const { return Away_; }
  // True when a tick is due at NowMs; the schedule then moves on to the next one.
  bool TakeDue(uint64_t NowMs) {
    if (Away_ || NowMs < Next_) return false;
    Next_ += kTimerIntervalMs;
    if (Next_ + kMostPeriodsCaughtUp * kTimerIntervalMs <= NowMs) Restart(NowMs);
    return true;
  }

 private:
  static constexpr uint64_t kMostPeriodsCaughtUp = 3;
  uint64_t Next_ = 0;
  bool Away_ = false;
};

}  // namespace platform
