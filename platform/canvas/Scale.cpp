#include "platform/canvas/Scale.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform {

int PresentationScale(int Width, int Height) {
  return std::max(1, std::min(Width / kDesignWidth, Height / kDesignHeight));
}

namespace {

// One row doubled into two rows of twice its width. The screen's memory is read by the
// display server, not by us: streaming stores skip fetching its lines before writing them,
// which took a fifth off the menu's share of a core at 3840 x 2160. (At scale 1 the rows
// are short and memcpy did better.)
void CopyRowTwice(const TPixel* Source, int Count, TPixel* Upper, TPixel* Lower) {
  int X = 0;
  auto CopyPixel = [&](int At) {
    const uint64_t Pair = uint64_t(Source[At]) * 0x100000001ull;
    std::memcpy(Upper + 2 * At, &Pair, sizeof Pair);
    std::memcpy(Lower + 2 * At, &Pair, sizeof Pair);
  };
#ifdef __SSE2__
  // Both rows share their alignment: the pitch is a multiple of 16 bytes on every screen
  // SDL opens at 32 bits; otherwise the plain stores below do the whole row.
  const bool Streamable =
      (reinterpret_cast<uintptr_t>(Lower) - reinterpret_cast<uintptr_t>(Upper)) % 16 == 0;
  if (Streamable && Count > 0 && reinterpret_cast<uintptr_t>(Upper) % 16 != 0) CopyPixel(X++);
  for (; Streamable && X + 4 <= Count; X += 4) {
    const __m128i Four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Source + X));
    const __m128i Low = _mm_unpacklo_epi32(Four, Four);
    const __m128i High = _mm_unpackhi_epi32(Four, Four);
    _mm_stream_si128(reinterpret_cast<__m128i*>(Upper + 2 * X), Low);
    _mm_stream_si128(reinterpret_cast<__m128i*>(Upper + 2 * X + 4), High);
    _mm_stream_si128(reinterpret_cast<__m128i*>(Lower + 2 * X), Low);
    _mm_stream_si128(reinterpret_cast<__m128i*>(Lower + 2 * X + 4), High);
  }
#endif
  for (; X < Count; ++X) CopyPixel(X);
}

}  // namespace

void CopyScaled(const TBitmap& Frame, const TRect& Area, int S, void* Pixels, int Pitch) {
  const size_t RowBytes = size_t(Area.Width()) * size_t(S) * sizeof(TPixel);
  auto* Base = static_cast<uint8_t*>(Pixels);
  for (int Y = Area.Top; Y < Area.Bottom; ++Y) {
    const TPixel* Source = Frame.ScanLine(Y) + Area.Left;
    uint8_t* FirstRow =
        Base + ptrdiff_t(Y) * S * Pitch + ptrdiff_t(Area.Left) * S * ptrdiff_t(sizeof(TPixel));
    auto* First = reinterpret_cast<TPixel*>(FirstRow);
    if (S == 1) {
      std::memcpy(First, Source, RowBytes);
    } else if (S == 2) {
      CopyRowTwice(Source, Area.Width(), First, reinterpret_cast<TPixel*>(FirstRow + Pitch));
    } else {
      TPixel* Out = First;
      for (int X = 0; X < Area.Width(); ++X) Out = std::fill_n(Out, S, Source[X]);
      // The other S - 1 rows of the block repeat the first.
      for (int Row = 1; Row < S; ++Row)
        std::memcpy(FirstRow + ptrdiff_t(Row) * Pitch, First, RowBytes);
    }
  }
#ifdef __SSE2__
  _mm_sfence();  // the streamed rows are in memory before the server is told to read them
#endif
}

}  // namespace platform
