// The logical screen the game lays out for, and the S x S block each of its pixels is shown
// as: one logical pixel is about one point of the platform at its scale (the desktop's or
// the monitor's scale, the browser's device pixel ratio). Only the presentation knows S. A
// window of another size than the screen shows the same logical frame fitted into it (TFit).
#pragma once
#include <vector>

#include "platform/canvas/Bitmap.h"

namespace platform {

// The design size: a screen that holds it twice in both directions is shown in blocks of
// at least 2, whatever the platform's scale.
constexpr int kDesignWidth = 1920;
constexpr int kDesignHeight = 1080;

// The smallest logical screen on which every scene is whole: the menu's title above its
// banner, the status bar's 637 pixels, the sign over the sky and the dog's walk above the
// ground (measured on screenshots of each scene, docs/PERFORMANCE.md).
constexpr int kMinLogicalWidth = 640;
constexpr int kMinLogicalHeight = 480;

// A screen as its platform states it: its size in device pixels, and how many of them make
// one point of the platform at its scale (1 at 100 %, 1.5 at 150 %, a phone's device pixel
// ratio).
struct TPhysicalScreen {
  int Width = 0;
  int Height = 0;
  double Scale = 1.0;
};

// The player's choice of block size; 0 leaves it to the platform's scale.
constexpr int kScaleAuto = 0;
constexpr int kMaxScale = 8;

struct TScreenSize {
  int Width = 0;
  int Height = 0;
  // Each logical pixel shown as a Block x Block square; 0 when the frame is shown fitted
  // to the screen at another scale.
  int Block = 1;

  bool operator==(const TScreenSize&) const = default;
};

// The whole block nearest to a platform's scale Factor, by ratio: 1.25 gives 1, 1.5 and
// 1.75 give 2, 3 gives 3. Anything not above zero counts as 1.
int WholeScale(double Factor);

// The logical screen on a physical one of Width x Height pixels (device pixels in a
// browser) at the platform's scale Factor, or at the block Asked by the player:
// - the block is WholeScale(Factor), or Asked, and at least 2 where the screen holds the
//   design size twice (a 4K monitor plays as 1920 x 1080 at any scale, unless asked);
// - never so large that the logical screen falls below kMinLogicalWidth x kMinLogicalHeight;
// - a screen below that floor lays out for the floor's size in its own shape, shown shrunk
//   (Block 0);
// - where the floor holds the block back so far that a logical pixel would be less than two
//   thirds of a point (the banner's and status bar's 14-pixel letters under 9 points), the
//   floor's size in the screen's shape is shown enlarged to fill it by a fractional step
//   (Block 0), where FitFrame takes one: 740 x 360 at a ratio of 2 (1480 x 720) plays on
//   987 x 480 enlarged 1.5 times. A phone whose whole block stays at or above two thirds
//   keeps it, crisp: 844 x 390 at a ratio of 3 plays on 1266 x 585 in 2 x 2 blocks. The
//   player's Asked block is always whole.
TScreenSize LogicalScreenSize(int Width, int Height, double Factor = 1.0, int Asked = kScaleAuto);

// Copies Area of Frame into a picture S times as large (Pitch bytes a row) whose logical
// pixel (X, Y) covers the block from (X * S, Y * S): nearest neighbour.
void CopyScaled(const TBitmap& Frame, const TRect& Area, int S, void* Pixels, int Pitch);

// Where a frame is shown in a window of another size: in the middle with its shape kept,
// black around it. A window that holds the frame once or more shows it in whole S x S
// blocks (S as large as fits), as the screen does, unless it holds the frame at least a
// third larger than S blocks (1 x 1 blocks where 1.5 would fit): then, as a smaller window
// does, it fills the window, smoothed. Nearest neighbour at a fractional step would draw
// some pixels a device pixel wider than others: uneven strokes in the letters and a beat in
// the ground's dither, plainer than the half device pixel of softness smoothing gives. A
// gap of less than a block is left at the right and bottom, as on a screen that is not a
// multiple of S, so the full screen keeps its frame in the corner.
struct TFit {
  int FrameWidth = 0;
  int FrameHeight = 0;
  TRect Shown;    // the frame's place, in window pixels
  int Whole = 0;  // S when shown in S x S blocks, 0 when smoothed to another size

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
