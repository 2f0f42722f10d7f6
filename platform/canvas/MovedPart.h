// Where a sprite drawn again at another place changes the picture. A sprite that moves a
// pixel seldom changes every pixel of its cell: where its picture equals itself shifted
// (a row repeated, a flat colour) the pixels stay, and only the rest needs drawing again.
#pragma once
#include <optional>
#include <vector>

#include "platform/canvas/Bitmap.h"

namespace platform {

// Old and New draw the same state of the same picture, from the same source rectangle,
// unscaled, as a keyed copy or a per-pixel blend with the same parameters: only the place
// differs.
bool SameCallMoved(const TCanvasOp& Old, const TCanvasOp& New);

// For two such calls, the rectangles outside which drawing New instead of Old, at the same
// point of a frame's calls, leaves every pixel as it was: where one call leaves a pixel
// out (or does not reach it) and the other draws it, or both draw different source pixels
// there. Nothing when that saves too little over the two calls' bounds. Results are
// remembered per picture state, source rectangle, offset and clipping, so a sprite
// swinging to and fro is compared once per step.
std::optional<std::vector<TRect>> MovedPart(const TCanvasOp& Old, const TCanvasOp& New);

}  // namespace platform
