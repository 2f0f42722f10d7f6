// Large screens at an integer scale: the game plays on a logical screen and each of its
// pixels is shown as an S x S block, as a desktop shows a program that knows nothing of
// high-DPI screens. Only the presentation knows S.
#pragma once
#include "platform/canvas/Bitmap.h"

namespace platform {

// The design size a screen must hold twice in both directions to be scaled.
constexpr int kDesignWidth = 1920;
constexpr int kDesignHeight = 1080;

// S for a screen of Width x Height: min(Width div 1920, Height div 1080), at least 1.
int PresentationScale(int Width, int Height);

// Copies Area of Frame into a picture S times as large (Pitch bytes a row) whose logical
// pixel (X, Y) covers the block from (X * S, Y * S): nearest neighbour.
void CopyScaled(const TBitmap& Frame, const TRect& Area, int S, void* Pixels, int Pitch);

}  // namespace platform
