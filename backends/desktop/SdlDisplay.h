// Opening the display the game is shown on, and refusing one it cannot be seen or drawn
// on. Internal to the platform layer.
#pragma once
#include <string>

namespace platform::display {

// Starts SDL's video and records the logical screen's size, at the block AskedScale or,
// for kScaleAuto, at the desktop's own scale. On failure returns a sentence for the player
// saying why, and leaves video closed; "" on success.
std::string Open(int AskedScale);

}  // namespace platform::display
