// Large screens at an integer scale: the game plays on a logical screen and each of its
// pixels is shown as an S x S block, as a desktop shows a program that knows nothing of
// high-DPI screens. Only the presentation knows S. A window of another size than the
// screen shows the same logical frame fitted into it (TFit).
#pragma once
#include <vector>

#include "platform/canvas/Bitmap.h"

namespace platform {

// The design size a screen must hold twice in both directions to be scaled.
constexpr int kDesignWidth = 1920;
constexpr int kDesignHeight = 1080;

// S for a screen of Width x Height: min(Width div 1920, Height div 1080), at least 1.
int PresentationScale(int Width, int Height);

// The logical screen the game lays out for on a physical screen of Width x Height pixels
// (device pixels in a browser): each side divided by PresentationScale.
struct TScreenSize {
  int Width = 0;
  int Height = 0;
};
TScreenSize LogicalScreenSize(int Width, int Height);

// Copies Area of Frame into a picture S times as large (Pitch bytes a row) whose logical
// pixel (X, Y) covers the block from (X * S, Y * S): nearest neighbour.
void CopyScaled(const TBitmap& Frame, const TRect& Area, int S, void* Pixels, int Pitch);

// Where a frame is shown in a window of another size: as large as fits with its shape
// kept, in the middle, black around it. A window that holds the frame once or more shows
// it in whole S x S blocks (S as large as fits), as the screen does; a smaller one shows it
// shrunk and smoothed. A gap of less than a block is left at the right and bottom, as on
// a screen that is not a multiple of S, so the full screen keeps its frame in the corner.
struct TFit {
  int FrameWidth = 0;
  int FrameHeight = 0;
  TRect Shown;    // the frame's place, in window pixels
  int Whole = 0;  // S when shown in S x S blocks, 0 when shrunk

  // The frame pixel under window pixel (X, Y); outside Shown, the nearest one at its edge.
  TPoint ToFrame(int X, int Y) const;
  // The window pixels whose colour depends on Area of the frame.
  TRect ToWindow(const TRect& Area) const;
};

TFit FitFrame(int FrameWidth, int FrameHeight, int WindowWidth, int WindowHeight);

// Draws Area of Frame where Fit shows it, into a picture of the window's size (Pitch bytes
// a row): the pixels of Fit.ToWindow(Area) and no others.
void CopyFitted(const TBitmap& Frame, const TRect& Area, const TFit& Fit, void* Pixels, int Pitch);

// Paints the window's pixels around Fit.Shown black.
void ClearAroundFit(const TFit& Fit, int WindowWidth, int WindowHeight, void* Pixels, int Pitch);

// Draws Areas of Frame (AreasToShow's) into a picture of the window's size, the bars around
// too when Areas is the whole frame, and returns the window's rectangles that changed.
std::vector<TRect> DrawFitted(const TBitmap& Frame, std::vector<TRect> Areas, const TFit& Fit,
                              int WindowWidth, int WindowHeight, void* Pixels, int Pitch);

}  // namespace platform
