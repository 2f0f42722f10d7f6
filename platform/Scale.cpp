/*
 * Picks a whole-number zoom for the frame and enlarges one area of it by repeating pixels, without
 * blending.
 */
#include "platform/Scale.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform {

// Integer division rounds down, so the tighter side decides; a window smaller than the design
// still gets 1.
int PresentationScale(int Width, int Height) {
  return std::max(1, std::min(Width / kDesignWidth, Height / kDesignHeight));
}

void CopyScaled(const TBitmap& Frame, const TRect& Area, int S, void* Pixels, int Pitch) {
  const size_t RowBytes = size_t(Area.Width()) * size_t(S) * sizeof(TPixel);
  auto* Base = static_cast<uint8_t*>(Pixels);
  for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
    const TPixel* Source = Frame.ScanLine(Y) + Area.Left;
    // Pitch counts bytes, so the row offset is added before the cast: at S = 3, pixel (10, 4)
    // starts at column 30, row 12.
    auto* First = reinterpret_cast<TPixel*>(Base + ptrdiff_t(Y) * S * Pitch) +
                  ptrdiff_t(Area.Left) * S;
    if (S == 1) {
      std::memcpy(First, Source, RowBytes);
      continue;
    }
    TPixel* Out = First;
    for (int X = 0; X < Area.Width(); ++X) Out = std::fill_n(Out, S, Source[X]);
    // The other S - 1 rows of the block repeat the first.
    for (int Row = 1; Row < S; ++Row) {
      std::memcpy(reinterpret_cast<uint8_t*>(First) + ptrdiff_t(Row) * Pitch, First, RowBytes);
    }
  }
}

}  // namespace platform
