// Opening the display the game is shown on, and refusing one it cannot be seen or drawn
// on. Internal to the platform layer.
#pragma once
#include <string>

namespace platform::display {

// Starts SDL's video and records the screen's size. On failure returns a sentence for
// the player saying why, and leaves video closed; "" on success.
std::string Open();

}  // namespace platform::display
