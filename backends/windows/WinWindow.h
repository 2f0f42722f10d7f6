// What the Win32 backend's files share: the program's one window and whether a message box
// is up. Every file of the backend reaches <windows.h> through this header.
#pragma once
// Windows' headers define macros (VK_ESCAPE, MB_OK) over names the core declares: the core's
// declarations come first, so that whatever a file includes after this, the macros cannot
// rename them.
#include "platform/host/Form.h"
#include "platform/system/Dialogs.h"

#include <windows.h>

namespace platform::windows {

// The game's window, or nullptr before it opens and after it closes.
HWND MainWindow();
void SetMainWindow(HWND Window);

// True while ShowBox runs a box's loop: the window's procedure then hands nothing to the
// host, whose event is still running below the box.
bool BoxShowing();

// The cursor confined to the game's window and hidden there as the core's count says, or
// free and shown (a box is up, another program is active).
void HoldCursor(bool Hold);

}  // namespace platform::windows
