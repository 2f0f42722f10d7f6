// Where the game's window goes on the desktop when the player plays in one: the place kept
// from the last run where it is still on a screen, else one that fits this desktop.
#pragma once
#include <vector>

#include "platform/system/Settings.h"
#include "platform/system/Types.h"

namespace platform {

// 16:9, about 80 % of the work area (the screen less its panels), 1280 x 720 at least
// where that fits, in the middle.
TWindowPlace DefaultWindowPlace(const TRect& WorkArea);

// Saved, where enough of it lies on one of the work areas to be seen and dragged, shrunk to
// that area if larger; otherwise the default on the first area.
TWindowPlace PlaceWindow(const TWindowPlace& Saved, const std::vector<TRect>& WorkAreas);

}  // namespace platform
