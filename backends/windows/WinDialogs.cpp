// The system's message box. It runs a loop of its own under the host's running event: the
// game's window hands nothing to the host meanwhile, the cursor is free and shown, and the
// clicks and keys meant for the game that arrived meanwhile are dropped, so a click queued
// for the game does not shoot once the box is gone.
#include <string>

#include "platform/system/Dialogs.h"

#include "backends/windows/WinScreen.h"
#include "backends/windows/WinWindow.h"

namespace platform {
namespace {

HWND TheWindow = nullptr;
int BoxesUp = 0;

void DropInput() {
  MSG Message;
  while (PeekMessageW(&Message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  while (PeekMessageW(&Message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
}

}  // namespace

namespace windows {

HWND MainWindow() {
  return TheWindow;
}
void SetMainWindow(HWND Window) {
  TheWindow = Window;
}
bool BoxShowing() {
  return BoxesUp > 0;
}

}  // namespace windows

namespace backend {

bool ShowBox(const std::string& Text, const std::string& Caption) {
  const HWND Owner = windows::MainWindow();
  ++BoxesUp;
  if (Owner != nullptr) windows::HoldCursor(false);
  MessageBoxW(Owner, windows::Widen(Text).c_str(), windows::Widen(Caption).c_str(),
              MB_OK | MB_SETFOREGROUND | MB_TOPMOST);
  --BoxesUp;
  if (Owner != nullptr) {
    DropInput();
    SetForegroundWindow(Owner);
    windows::HoldCursor(GetForegroundWindow() == Owner);
    // The window is painted whole once the host's event is over.
    InvalidateRect(Owner, nullptr, FALSE);
  }
  return true;
}

}  // namespace backend
}  // namespace platform
