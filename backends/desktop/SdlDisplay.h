// Opening the display the game is shown on, and refusing one it cannot be seen or drawn
// on.
#pragma once
#include <string>

#include "platform/canvas/Scale.h"

namespace platform::desktop {

// Starts SDL's video and gives the primary display's size and the desktop's scale in
// Physical. On failure returns a sentence for the player saying why, and leaves video
// closed; "" on success.
std::string OpenDisplay(TPhysicalScreen& Physical);

// The size of display Index in pixels and the desktop's scale, once video is open; Width
// and Height 0 where SDL cannot tell.
TPhysicalScreen DisplayScreen(int Index);

}  // namespace platform::desktop
