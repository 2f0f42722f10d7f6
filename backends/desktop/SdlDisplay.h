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

}  // namespace platform::desktop
