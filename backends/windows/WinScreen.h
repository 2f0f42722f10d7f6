// The window and the way the composed frame reaches it: a borderless popup over the whole
// primary monitor (its mode untouched), or a resizable window with a frame, and a DIB
// section that holds the frame itself, of which GDI copies only the changed rectangles to
// the window. At the monitor's scale each pixel of the frame is shown as an S x S block
// (platform/canvas/Scale.h); the frame, and every position the program sees, is logical. A window
// shows the frame fitted into it (TFit), drawn by the core into a second section of the window's
// size.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Scale.h"
#include "platform/host/Host.h"
#include "platform/system/Settings.h"

#include "backends/windows/WinWindow.h"

namespace platform::windows {

class TWinScreen : public IScreen {
 public:
  TWinScreen() = default;
  ~TWinScreen() override;
  TWinScreen(const TWinScreen&) = delete;
  TWinScreen& operator=(const TWinScreen&) = delete;

  // The primary monitor's size in physical pixels.
  static SIZE MonitorSize();
  // The primary monitor's scale as its DPI states it: 1 at 96 DPI (100 %), 1.5 at 144.
  static double MonitorScale();

  // Over the whole primary monitor, or, with a Place, a resizable window there.
  bool Open(const std::string& Caption, WNDPROC Procedure, const TWindowPlace* Place);
  // Between the whole primary monitor and a resizable window at Place.
  void SetFullScreen(bool FullScreen, const TWindowPlace& Place);
  bool FullScreen() const { return FullScreen_; }
  // The window's client area on the desktop, frame excluded.
  TWindowPlace Place() const;
  void Present(TBitmap& Frame, const std::vector<TRect>& Changed) override;
  // The window lost what it showed (exposed, resized): the next Present sends everything.
  void ShowWholeNext() { Whole_ = true; }
  HWND Window() const { return Window_; }
  // The frame pixel under a client-area position (the mouse's), the nearest one outside it.
  TPoint ToFrame(int X, int Y) const;
  // The size of the monitor Window is on, at Dpi (WM_DPICHANGED's): 1 at 96 DPI.
  static TPhysicalScreen ScreenAt(HWND Window, UINT Dpi);
  // The outer size a window needs for a client area of Width x Height.
  static SIZE OuterSize(int Width, int Height);

 private:
  struct TDib;
  // A frame of a new size (the game laid out for another screen): the full screen's block
  // for it, and the whole of it sent.
  void FollowFrameSize(const TBitmap& Frame);
  void UseDibFor(TBitmap& Frame);
  SIZE ClientSize() const;
  // The fit of the frame into the client area, with a picture of its size ready; none while
  // the window has no client area (minimised).
  std::optional<TFit> FitToClient(const TBitmap& Frame);
  void PresentScaled(const std::vector<TRect>& Areas, HDC Target) const;
  void PresentFitted(const TBitmap& Frame, const std::vector<TRect>& Areas, const TFit& Fit,
                     HDC Target);

  HWND Window_ = nullptr;
  int Scale_ = 1;  // the full screen's block, 0 when it is shown fitted
  bool FullScreen_ = true;
  std::shared_ptr<TDib> Dib_;
  std::shared_ptr<TDib> Fitted_;  // a window's picture, drawn from the frame by the core
  bool Whole_ = true;
  int ShownW_ = 0;  // the last frame's size, 0 before the first
  int ShownH_ = 0;
};

// UTF-8 to the UTF-16 that Windows' wide entries take.
std::wstring Widen(const std::string& Text);

}  // namespace platform::windows
