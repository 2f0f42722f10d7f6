// The one loop body every backend runs: the host owns the main form, runs each of its
// events under the error guard, turns a THalt into the exit code, runs the timer before
// the paint, shows what the paint changed, and destroys the form at the end. A backend
// (SDL, headless, browser) supplies only devices: a screen, its events, a clock and a
// sound output; it calls the host's entries and never the form's handlers itself.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/canvas/Bitmap.h"
#include "platform/host/Form.h"
#include "platform/system/Clock.h"
#include "platform/system/Dialogs.h"

namespace platform {

// Where a host shows its form's frame.
class IScreen {
 public:
  virtual ~IScreen() = default;
  // Shows Frame at least where Changed says the last paint changed it. The screen may move
  // the frame's pixels into memory it shows directly (TBitmap::MovePixelsTo): the picture
  // stays the same.
  virtual void Present(TBitmap& Frame, const std::vector<TRect>& Changed) = 0;
};

// What a host installs while it lives. Hosts may live side by side (tests make one in
// another's lifetime): the newest one's devices are in use, and when it ends those of the
// newest one left come back, so a second host never leaves the first on other devices.
struct TDevices {
  IClockSource* Clock = nullptr;            // nullptr: the system's clock
  std::optional<audio::TOutputKind> Audio;  // unset: as the host before it has it
  TMessageBoxHook MessageBox;               // empty: the system's boxes
  int ScreenWidth = 0;                      // 0: as the host before it has it
  int ScreenHeight = 0;
};

class THost {
 public:
  explicit THost(TDevices Devices = {});
  // Destroys the form if it is still alive, then puts back the devices of the newest host
  // left, or the system's when it was the last.
  ~THost();
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;

  // Takes the main form and runs its FormCreate. A THalt there gives its exit code, an
  // error exit code 1 (a start-up that cannot finish cannot show the menu); the form is
  // then destroyed.
  void Adopt(std::unique_ptr<TForm> Form);
  // The screen that each paint is shown on; nullptr keeps the frame unshown.
  void SetScreen(IScreen* Screen) { Screen_ = Screen; }

  // One pass of the loop: the timer event when one is due, then the paint when one was
  // asked for. Returns true when it painted.
  bool Step(bool TimerDue);
  // Paints now, requested or not, and shows the result.
  void Paint();
  bool PaintIfRequested();

  void MouseMove(TShiftState Shift, int X, int Y);
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void KeyDown(uint16_t Key, TShiftState Shift);
  // The system asks the window to close.
  void Close();
  // The screen lost what it showed: the next step paints the whole form.
  void Invalidate();
  // The logical screen changed (the window moved to a monitor of another scale): the form
  // reads the new size from ScreenWidth/ScreenHeight, and lays out for it at its next scene.
  void SetScreenSize(int Width, int Height);

  // Destroys the form (FormDestroy runs) if it still exists.
  void DestroyForm();

  // True while the form lives.
  bool Running() const { return Form_ != nullptr; }
  // True once the form ended itself (closed, halted, or failed to start).
  bool Closed() const { return Closed_; }
  std::optional<int> ExitCode() const { return ExitCode_; }
  TForm* Form() const { return Form_.get(); }

 private:
  template <class F>
  void Deliver(F&& Handler);
  // Ends the form when it has asked to close, with exit code 0 unless a halt set one.
  void EndIfClosing();
  void End();

  TDevices Devices_;
  TDevices Below_;  // what was in use when the host was made
  IScreen* Screen_ = nullptr;
  std::unique_ptr<TForm> Form_;
  std::optional<int> ExitCode_;
  bool Closed_ = false;
};

}  // namespace platform
