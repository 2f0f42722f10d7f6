// What the Win32 backend's files share: the program's one window and whether a message box
// is up. Windows' headers define macros (VK_ESCAPE, MB_OK) over names the core declares, so
// this header comes after every platform header.
#pragma once
#include <windows.h>

namespace platform::win {

// The game's window, or nullptr before it opens and after it closes.
HWND MainWindow();
void SetMainWindow(HWND Window);

// True while ShowBox runs a box's loop: the window's procedure then hands nothing to the
// host, whose event is still running below the box.
bool BoxShowing();

// The cursor confined to the game's window and hidden there as the core's count says, or
// free and shown (a box is up, another program is active).
void HoldCursor(bool Hold);

}  // namespace platform::win
