// The loop around the game, the same on every platform: a backend waits for events and
// hands them to the host, tells the loop what it knows of its window, and calls Pass, which
// runs the due tick and the paint and says how long the backend may wait before the next
// pass. Everything a player meets around the game lives here, once:
// - away means paused: while the window has lost the focus (once it has had it), is
//   minimised or hidden, no tick runs and the sound card is held; back, both go on together,
//   the next tick a period later, none caught up;
// - M mutes, through the player's preferences;
// - the cursor is shown or hidden as the game asks, after the paint that asked;
// - WISPVIRE_FIRST_FRAME_ONLY=1 prints when the first frame was shown and closes;
//   WISPVIRE_PACE=1 reports ticks and paints (platform/system/Pace.h).
#pragma once
#include <cstdint>
#include <optional>

#include "platform/host/Form.h"
#include "platform/host/TickSchedule.h"
#include "platform/system/Pace.h"

namespace platform {

class THost;
class TPreferences;

// The keys the program answers itself, around the game.
enum class TOwnKey { None, Mute, SwitchWindow };

// M alone mutes; F11 alone and Alt+Enter switch between the whole screen and a window.
// A key held down and repeated is nobody's.
TOwnKey OwnKeyOf(uint16_t Key, TShiftState Shift, bool Repeated);

class TLoop {
 public:
  // How long a backend may wait for events while the player is away: only to notice one.
  static constexpr uint64_t kAwayWaitMs = 250;

  // Host runs the form; Preferences (optional) keeps the mute; NowMs reads the backend's
  // millisecond clock.
  using TClock = uint64_t (*)();
  TLoop(THost& Host, TPreferences* Preferences, TClock NowMs);

  // What the backend knows of its window, whenever it learns it. Until the window has had
  // the focus once it counts as present: a window started behind another, or on a desktop
  // whose window manager never gives it the focus, still plays.
  void SetFocused(bool Focused);
  // Minimised, hidden, or otherwise out of sight.
  void SetHidden(bool Hidden);

  // A key the backend translated: true when it was the program's own and has been
  // answered (M); SwitchWindow is left to the backend, which alone has windows.
  TOwnKey Key(uint16_t Key, TShiftState Shift, bool Repeated);

  // No tick until a period from now: the game stood still for a reason of the backend's
  // own (a message box of the page's).
  void Restart() { Ticks_.Restart(Now_()); }

  // One pass: the away rule, the tick when one is due, the paint when one was asked for,
  // the cursor and the first-frame report after it. Returns how long the backend may wait
  // for events before the next pass.
  uint64_t Pass();

  bool Away() const { return Ticks_.Away(); }
  // Ticks run so far.
  uint64_t TickCount() const { return TickCount_; }

 private:
  bool PresenceAway() const { return Hidden_ || (HadFocus_ && !Focused_); }
  void AfterPaint();

  THost& Host_;
  TPreferences* Preferences_;
  TClock Now_;
  TTickSchedule Ticks_;
  TPaceReport Pace_;
  bool Focused_ = false;
  bool HadFocus_ = false;
  bool Hidden_ = false;
  bool Painted_ = false;
  bool TimeStartUp_ = false;
  std::optional<bool> CursorShown_;
  uint64_t TickCount_ = 0;
};

}  // namespace platform
