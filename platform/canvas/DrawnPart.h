// Where a keyed copy or a per-pixel blend leaves its source out.
#pragma once
#include "platform/canvas/Bitmap.h"

namespace platform {

// Which source pixels a call leaves out, changing nothing under them.
enum class TLeftOut {
  KeyColour,  // a keyed copy: pixels whose red, green and blue equal the key
  ZeroPixel,  // a per-pixel blend: pixels whose whole value is 0 (premultiplied, alpha 0)
};

// The call leaves pixel P out, under Rule (KeyRgb: the key's red, green and blue).
inline bool LeftOut(TPixel P, TLeftOut Rule, TPixel KeyRgb) {
  return Rule == TLeftOut::ZeroPixel ? P == 0 : (P & 0x00FFFFFFu) == KeyRgb;
}

// The smallest rectangle holding every pixel of Area (clipped to Source) that is not left
// out; empty when all are. A sprite's frame seldom fills its cell, and a call whose bounds
// shrink to what it draws lets a moving sprite redraw less of the screen. Results are
// remembered per state of the picture (identity and generation) and rectangle, so a frame
// is scanned once however often it is drawn.
TRect DrawnPart(const TBitmap& Source, const TRect& Area, TLeftOut Rule, TPixel KeyRgb = 0);

}  // namespace platform
