// The window and the way the composed frame reaches it: a borderless popup over the whole
// primary monitor (its mode untouched), and a DIB section that holds the frame itself, of
// which GDI copies only the changed rectangles to the window. On a monitor of at least
// twice 1920 x 1080 each pixel of the frame is shown as an S x S block
// (platform/canvas/Scale.h); the frame, and every position the program sees, is logical.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "platform/host/Host.h"

#include "backends/windows/WinWindow.h"

namespace platform {

class TWinScreen : public IScreen {
 public:
  TWinScreen() = default;
  ~TWinScreen() override;
  TWinScreen(const TWinScreen&) = delete;
  TWinScreen& operator=(const TWinScreen&) = delete;

  // The primary monitor's size in physical pixels.
  static SIZE MonitorSize();

  bool Open(const std::string& Caption, WNDPROC Procedure);
  void Present(TBitmap& Frame, const std::vector<TRect>& Changed) override;
  // The window lost what it showed: the next Present sends everything.
  void ShowWholeNext() { Whole_ = true; }
  HWND Window() const { return Window_; }
  // A window coordinate (mouse) in logical pixels.
  int ToLogical(int Coordinate) const { return Coordinate / Scale_; }

 private:
  struct TDib;
  void UseDibFor(TBitmap& Frame);

  HWND Window_ = nullptr;
  int Scale_ = 1;
  std::shared_ptr<TDib> Dib_;
  bool Whole_ = true;
};

// UTF-8 to the UTF-16 that Windows' wide entries take.
std::wstring Widen(const std::string& Text);

}  // namespace platform
