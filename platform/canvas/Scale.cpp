#include "platform/canvas/Scale.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>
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

namespace {

int Clamped(int Value, int Low, int High) {
  return std::max(Low, std::min(Value, High));
}

// A frame coordinate of the shrunk picture: where a window pixel's centre falls, in 16.16
// fixed point, and the pixel it falls after. Frame pixels are sampled at their centres.
struct TSample {
  int First;      // the frame pixel at or before the sample
  int Second;     // the one after it (the same at the last pixel)
  uint32_t Next;  // the second's weight, 0 to 256
};

TSample SampleAt(int WindowPixel, int Shown, int Frame) {
  const int64_t Centre = ((2 * int64_t(WindowPixel) + 1) * Frame * 65536) / (2 * int64_t(Shown));
  const int64_t Position = std::clamp<int64_t>(Centre - 32768, 0, int64_t(Frame - 1) * 65536);
  const int First = int(Position >> 16);
  return TSample{First, std::min(First + 1, Frame - 1), uint32_t(Position & 0xFFFF) >> 8};
}

// A and B mixed, B weighing Weight / 256; the alpha byte stays opaque.
TPixel Mixed(TPixel A, TPixel B, uint32_t Weight) {
  const uint32_t Keep = 256 - Weight;
  const uint32_t RedBlue = ((A & 0xFF00FFu) * Keep + (B & 0xFF00FFu) * Weight) >> 8;
  const uint32_t Green = ((A & 0x00FF00u) * Keep + (B & 0x00FF00u) * Weight) >> 8;
  return 0xFF000000u | (RedBlue & 0xFF00FFu) | (Green & 0x00FF00u);
}

void CopyShrunk(const TBitmap& Frame, const TRect& Target, const TFit& Fit, uint8_t* Base,
                int Pitch) {
  const TRect& S = Fit.Shown;
  std::vector<TSample> Columns;
  Columns.reserve(size_t(Target.Width()));
  for (int X = Target.Left; X < Target.Right; ++X)
    Columns.push_back(SampleAt(X - S.Left, S.Width(), Fit.FrameWidth));
  for (int Y = Target.Top; Y < Target.Bottom; ++Y) {
    const TSample Row = SampleAt(Y - S.Top, S.Height(), Fit.FrameHeight);
    const TPixel* Upper = Frame.ScanLine(Row.First);
    const TPixel* Lower = Frame.ScanLine(Row.Second);
    auto* Out = reinterpret_cast<TPixel*>(Base + ptrdiff_t(Y) * Pitch) + Target.Left;
    for (const TSample& C : Columns) {
      const TPixel Top = Mixed(Upper[C.First], Upper[C.Second], C.Next);
      const TPixel Bottom = Mixed(Lower[C.First], Lower[C.Second], C.Next);
      *Out++ = Mixed(Top, Bottom, Row.Next);
    }
  }
}

void FillBlack(const TRect& R, uint8_t* Base, int Pitch) {
  for (int Y = R.Top; Y < R.Bottom; ++Y) {
    auto* Row = reinterpret_cast<TPixel*>(Base + ptrdiff_t(Y) * Pitch);
    std::fill(Row + R.Left, Row + R.Right, TPixel(0xFF000000u));
  }
}

}  // namespace

TFit FitFrame(int FrameWidth, int FrameHeight, int WindowWidth, int WindowHeight) {
  TFit Fit;
  Fit.FrameWidth = std::max(1, FrameWidth);
  Fit.FrameHeight = std::max(1, FrameHeight);
  const int64_t FW = Fit.FrameWidth;
  const int64_t FH = Fit.FrameHeight;
  const int64_t WW = std::max(1, WindowWidth);
  const int64_t WH = std::max(1, WindowHeight);
  if (WW >= FW && WH >= FH) {
    const int S = int(std::min(WW / FW, WH / FH));
    Fit.Whole = S;
    // Centred in whole blocks: a gap of less than two blocks stays at the right and bottom.
    const int Left = int((WW - FW * S) / 2 / S * S);
    const int Top = int((WH - FH * S) / 2 / S * S);
    Fit.Shown = TRect{Left, Top, Left + int(FW) * S, Top + int(FH) * S};
    return Fit;
  }
  int64_t Width = WW;
  int64_t Height = WH;
  if (WW * FH <= WH * FW) {
    Height = std::max<int64_t>(1, (FH * WW + FW / 2) / FW);
  } else {
    Width = std::max<int64_t>(1, (FW * WH + FH / 2) / FH);
  }
  const int Left = int((WW - Width) / 2);
  const int Top = int((WH - Height) / 2);
  Fit.Shown = TRect{Left, Top, Left + int(Width), Top + int(Height)};
  return Fit;
}

TPoint TFit::ToFrame(int X, int Y) const {
  const int InX = Clamped(X - Shown.Left, 0, Shown.Width() - 1);
  const int InY = Clamped(Y - Shown.Top, 0, Shown.Height() - 1);
  if (Whole > 0) return TPoint{InX / Whole, InY / Whole};
  return TPoint{int(int64_t(InX) * FrameWidth / Shown.Width()),
                int(int64_t(InY) * FrameHeight / Shown.Height())};
}

TRect TFit::ToWindow(const TRect& Area) const {
  if (Whole > 0) {
    return TRect{Shown.Left + Area.Left * Whole, Shown.Top + Area.Top * Whole,
                 Shown.Left + Area.Right * Whole, Shown.Top + Area.Bottom * Whole};
  }
  // A shrunk pixel mixes the two frame pixels around its centre, on each axis: every one
  // whose pair may touch Area, with a pixel to spare.
  auto Span = [](int From, int To, int Frame, int Size, int Offset) {
    const int Low = int(std::max<int64_t>(0, int64_t(From - 1) * Size / Frame));
    const int High = int(std::min<int64_t>(Size, (int64_t(To + 1) * Size + Frame - 1) / Frame));
    return std::pair<int, int>{Offset + Low, Offset + High};
  };
  const auto [Left, Right] = Span(Area.Left, Area.Right, FrameWidth, Shown.Width(), Shown.Left);
  const auto [Top, Bottom] = Span(Area.Top, Area.Bottom, FrameHeight, Shown.Height(), Shown.Top);
  return TRect{Left, Top, Right, Bottom};
}

void CopyFitted(const TBitmap& Frame, const TRect& Area, const TFit& Fit, void* Pixels, int Pitch) {
  auto* Base = static_cast<uint8_t*>(Pixels);
  if (Fit.Whole > 0) {
    uint8_t* Corner = Base + ptrdiff_t(Fit.Shown.Top) * Pitch +
                      ptrdiff_t(Fit.Shown.Left) * ptrdiff_t(sizeof(TPixel));
    CopyScaled(Frame, Area, Fit.Whole, Corner, Pitch);
    return;
  }
  CopyShrunk(Frame, Fit.ToWindow(Area), Fit, Base, Pitch);
}

void ClearAroundFit(const TFit& Fit, int WindowWidth, int WindowHeight, void* Pixels, int Pitch) {
  auto* Base = static_cast<uint8_t*>(Pixels);
  const TRect& S = Fit.Shown;
  FillBlack(TRect{0, 0, WindowWidth, S.Top}, Base, Pitch);
  FillBlack(TRect{0, S.Bottom, WindowWidth, WindowHeight}, Base, Pitch);
  FillBlack(TRect{0, S.Top, S.Left, S.Bottom}, Base, Pitch);
  FillBlack(TRect{S.Right, S.Top, WindowWidth, S.Bottom}, Base, Pitch);
}

}  // namespace platform
