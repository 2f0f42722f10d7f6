// The one main window of the program and its events. The game derives its form from
// TForm and never sees how events arrive: one host (THost) runs its handlers, one at a
// time, on one thread, over whichever backend supplies the devices (the application on
// the screen, THeadlessApp in tests).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Types.h"

namespace platform {

// The buttons and modifier keys held at an event.
struct TShiftState {
  bool Left = false;
  bool Right = false;
  bool Middle = false;
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Virtual-key codes the form reads.
constexpr uint16_t VK_ESCAPE = 27;
constexpr uint16_t VK_F1 = 112;
constexpr uint16_t VK_F2 = 113;
constexpr uint16_t VK_F3 = 114;
constexpr uint16_t VK_F11 = 122;

// The timer's period.
constexpr int kTimerIntervalMs = 15;

// What the form offers the player now, for a backend that words its own help around the
// game (the page's hints and its way back on a touch screen).
enum class TScene : uint8_t { Other, Menu, Playing, Ended };

class TForm {
 public:
  TForm();
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // Events. Each runs to its end before the next one starts.
  virtual void FormCreate() {}
  virtual void FormDestroy() {}
  virtual void FormPaint() {}
  virtual void Timer1Timer() {}
  virtual void FormMouseDown(TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/) {
  }
  virtual void FormMouseMove(TShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
  virtual void FormKeyDown(uint16_t& /*Key*/, TShiftState /*Shift*/) {}
  virtual TScene Scene() const { return TScene::Other; }

  // The canvas draws into the off-screen frame that the backend shows after each paint.
  TCanvas& Canvas() { return Frame().Canvas(); }
  // Sized to the client area when first asked for after a change of size.
  TBitmap& Frame() {
    ResizeFrame();
    return Frame_;
  }
  TRect ClientRect() const { return TRect{0, 0, Width_, Height_}; }

  int Left() const { return Left_; }
  int Top() const { return Top_; }
  int Width() const { return Width_; }
  int Height() const { return Height_; }
  void SetLeft(int Value) { Left_ = Value; }
  void SetTop(int Value) { Top_ = Value; }
  void SetWidth(int Value);
  void SetHeight(int Value);

  std::string Caption;
  bool DoubleBuffered = false;
  // The colour that erases the frame before every paint.
  TColor Color = 0xF0F0F0;

  // Erases the frame with Color, then runs FormPaint, as one frame of the frame's
  // recorder: the calls are done at the end, where they change the frame. FormPaint draws
  // through the canvas only; a paint that covers the whole frame makes the erase
  // irrelevant, so it costs nothing. What the backends call to paint.
  void PaintFrame();
  // The parts of the frame the last PaintFrame changed, for the backend to show only those.
  const std::vector<TRect>& PaintedAreas();

  // Asks for one paint of the whole form.
  void Invalidate() { PaintRequested_ = true; }
  bool PaintRequested() const { return PaintRequested_; }
  void ClearPaintRequest() { PaintRequested_ = false; }

  // Ends the message loop; the form is destroyed afterwards.
  void Close() { Closing_ = true; }
  bool Closing() const { return Closing_; }

 private:
  void ResizeFrame();
  int Left_ = 0;
  int Top_ = 0;
  int Width_ = 0;
  int Height_ = 0;
  bool PaintRequested_ = false;
  bool Closing_ = false;
  TBitmap Frame_;
  TCanvas& FrameCanvas_;
};

// The primary screen's size, from the running backend.
int ScreenWidth();
int ScreenHeight();

// Hides or shows the system's mouse cursor over the form; calls count, so each hide
// needs a show. Returns the new count: the cursor shows while it is 0 or more.
int ShowCursor(bool Show);
bool SystemCursorHidden();

// The core's entries that only backends (and the host) call, the other way from the seams
// of namespace backend: the size the display or the host gives the screen, and the count
// that ShowCursor keeps (the cursor shows while it is 0 or more).
namespace called_by_backends {
void SetScreenSize(int Width, int Height);
int CursorCount();
}  // namespace called_by_backends

// Seam, defined by the backend (backends/README.md): shows or hides the system's cursor over
// the game's window. The loop (platform/host/Loop.h) calls it after the first paint and
// whenever the game changes its mind.
namespace backend {
void SetCursorVisible(bool Visible);
}  // namespace backend

// Runs an event handler. A std::exception that leaves it (an unreadable media file,
// say) is shown in a message box titled "Wispvire" and the program goes on; THalt
// passes through.
template <class F>
void GuardEvent(F&& Handler) {
  try {
    Handler();
  } catch (const std::exception& Error) {
    ReportEventError(Error.what());
  }
}

}  // namespace platform
