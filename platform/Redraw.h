// Redrawing a frame only where its recorded drawing calls differ from the last frame's.
#pragma once
#include <vector>

#include "platform/Bitmap.h"

namespace platform {

// The rectangles outside which drawing New leaves every pixel as drawing Old left it.
// Calls equal in both lists and met in the same order are skipped; every other call's
// bounds are changed areas. Overlapping or touching rectangles are merged.
std::vector<TRect> ChangedAreas(const std::vector<TCanvasOp>& Old,
                                const std::vector<TCanvasOp>& New);

// Replaces overlapping or touching rectangles by their bounding box until none are left.
void MergeRects(std::vector<TRect>& Rects);

}  // namespace platform
