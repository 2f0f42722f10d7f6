// A backend without display or sound card, for tests and automation: the screen is
// an in-memory frame, events are injected by the caller, time moves only when the
// caller advances it, and message boxes are recorded instead of shown. The host runs
// the form exactly as it does on the screen.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless/TestClock.h"
#include "platform/host/Form.h"
#include "platform/host/Host.h"

namespace platform {

struct TRecordedMessage {
  std::string Text;
  std::string Caption;
};

class THeadlessApp {
 public:
  explicit THeadlessApp(int ScreenW = 1024, int ScreenH = 768);
  ~THeadlessApp();
  THeadlessApp(const THeadlessApp&) = delete;
  THeadlessApp& operator=(const THeadlessApp&) = delete;

  // Creates the form as the application would; a THalt during FormCreate is caught and
  // recorded in ExitCode, an error gives exit code 1, and the form is then destroyed.
  template <class T>
  T* CreateForm(T*& Reference) {
    auto Form = std::make_unique<T>();
    Reference = Form.get();
    Host_.Adopt(std::move(Form));
    if (!Host_.Running()) Reference = nullptr;
    return Reference;
  }

  // One timer period: the clock and the sound advance 15 ms, the timer event runs,
  // then the paint when one was requested. Stops early once the form has closed.
  void Tick(int Count = 1);
  // A paint without a tick.
  void Paint();
  void MouseMove(int X, int Y);
  // A press where the last MouseMove left the mouse.
  void MouseDown(TShiftState Shift, TMouseButton Button = TMouseButton::mbLeft);
  void KeyDown(uint16_t Key);
  // The logical screen changes to Width x Height, as TApplication::ScreenChanged leaves it
  // when the window moves to a monitor of another scale.
  void SetScreenSize(int Width, int Height) { Host_.SetScreenSize(Width, Height); }
  // Advances clock and sound without any event.
  void AdvanceTime(uint64_t Ms);

  // Destroys the form (FormDestroy runs) if it still exists.
  void DestroyForm() { Host_.DestroyForm(); }

  bool Closed() const { return Host_.Closed(); }
  std::optional<int> ExitCode() const { return Host_.ExitCode(); }
  TTestClock& Clock() { return Clock_; }
  const std::vector<TRecordedMessage>& Messages() const { return Messages_; }
  TForm* Form() { return Host_.Form(); }
  // The last painted frame.
  const TBitmap& Screen() const;
  // Every sample the sound output has mixed so far, when capturing is on.
  std::vector<int16_t>& CapturedAudio() { return Audio_; }
  bool CaptureAudio = false;

 private:
  TTestClock Clock_;
  std::vector<TRecordedMessage> Messages_;
  std::vector<int16_t> Audio_;
  double AudioFrameDebt_ = 0;
  TPoint Mouse_;
  THost Host_;  // last: it is made once the devices above exist, and ends first
};

}  // namespace platform
