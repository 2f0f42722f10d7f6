/*
 * Fits a window rectangle to the desktop's work areas, keeping no state. PlaceWindow tries the
 * saved place against the areas in order and falls back to DefaultWindowPlace, whose size Centred
 * then positions.
 */
#include "platform/host/WindowPlace.h"

#include <algorithm>

namespace platform {
namespace {

constexpr int kShareOfWorkArea = 80;  // percent
constexpr int kComfortableWidth = 1280;
constexpr int kComfortableHeight = 720;
// How much of a window must show on a screen for the player to find and drag it.
constexpr int kVisibleSide = 64;

TWindowPlace Centred(int Width, int Height, const TRect& Area) {
  return TWindowPlace{Area.Left + (Area.Width() - Width) / 2,
                      Area.Top + (Area.Height() - Height) / 2, Width, Height};
}

bool ShowsEnoughOn(const TWindowPlace& W, const TRect& Area) {
  TRect Common;
  return IntersectRect(Common, TRect{W.Left, W.Top, W.Left + W.Width, W.Top + W.Height}, Area) &&
         Common.Width() >= kVisibleSide && Common.Height() >= kVisibleSide;
}

}  // namespace

TWindowPlace DefaultWindowPlace(const TRect& WorkArea) {
  int Width = WorkArea.Width() * kShareOfWorkArea / 100;
  int Height = Width * 9 / 16;
  // Wide areas are bound by height: 3440 x 1440 first gives 2752 x 1548, over the 1152 allowed, so
  // the size becomes 2048 x 1152.
  if (Height > WorkArea.Height() * kShareOfWorkArea / 100) {
    Height = WorkArea.Height() * kShareOfWorkArea / 100;
    Width = Height * 16 / 9;
  }
  // A 1366 x 768 area yields 1092 x 614, so it takes 1280 x 720 instead.
  if (Width < kComfortableWidth && WorkArea.Width() >= kComfortableWidth &&
      WorkArea.Height() >= kComfortableHeight) {
    Width = kComfortableWidth;
    Height = kComfortableHeight;
  }
  return Centred(std::max(Width, 1), std::max(Height, 1), WorkArea);
}

TWindowPlace PlaceWindow(const TWindowPlace& Saved, const std::vector<TRect>& WorkAreas) {
  // Without this, front() below would be called on an empty vector.
  if (WorkAreas.empty()) return Saved;
  if (Saved.Width > 0) {
    for (const TRect& Area : WorkAreas) {
      if (!ShowsEnoughOn(Saved, Area)) continue;
      TWindowPlace Kept = Saved;
      // Only the size is limited; Left and Top stay as saved.
      Kept.Width = std::min(Kept.Width, Area.Width());
      Kept.Height = std::min(Kept.Height, Area.Height());
      return Kept;
    }
  }
  return DefaultWindowPlace(WorkAreas.front());
}

}  // namespace platform
