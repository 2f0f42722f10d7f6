// State that the running backend (SDL, headless or the browser) shares with the platform
// calls.
// Internal to the platform layer.
#pragma once
#include <string>

namespace platform::backend {

void SetScreenSize(int Width, int Height);
// The count that ShowCursor keeps: the cursor shows while it is 0 or more.
int CursorCount();
// Shows a modal box with Text, Caption and an OK button on the backend's display until it
// is closed; false when there is none to show it on.
bool ShowBox(const std::string& Text, const std::string& Caption);

}  // namespace platform::backend
