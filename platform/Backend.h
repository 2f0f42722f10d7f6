// State that the running backend (SDL or headless) shares with the platform calls.
// Internal to the platform layer.
#pragma once

namespace platform::backend {

void SetScreenSize(int Width, int Height);
// The count that ShowCursor keeps: the cursor shows while it is 0 or more.
int CursorCount();

}  // namespace platform::backend
