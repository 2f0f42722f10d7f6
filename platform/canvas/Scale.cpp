#include "platform/canvas/Scale.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform {

int WholeScale(double Factor) {
  // Whole blocks keep the pictures crisp: a fractional one would either blur them or show
  // some pixels a device pixel wider than others. Between N and N + 1 the nearer by ratio
  // is taken (the boundary is sqrt(N (N + 1))): at 150 % the game is a third larger than
  // asked rather than a third smaller, at 125 % a fifth smaller rather than 60 % larger.
  if (!(Factor > 0)) return 1;
  int N = 1;
  while (N < kMaxScale && Factor * Factor >= double(N) * double(N + 1)) ++N;
  return N;
}

namespace {

// The floor's size in the shape of a screen of Width x Height, the other side rounded.
TScreenSize FloorInShape(int Width, int Height) {
  if (int64_t(Width) * kMinLogicalHeight >= int64_t(Height) * kMinLogicalWidth) {
    const int64_t W = (int64_t(Width) * kMinLogicalHeight + Height / 2) / Height;
    return {int(W), kMinLogicalHeight, 0};
  }
  const int64_t H = (int64_t(Height) * kMinLogicalWidth + Width / 2) / Width;
  return {kMinLogicalWidth, int(H), 0};
}

}  // namespace

TScreenSize LogicalScreenSize(int Width, int Height, double Factor, int Asked) {
  Width = std::max(1, Width);
  Height = std::max(1, Height);
  // A larger logical screen shown smaller rather than a layout cut off.
  if (Width < kMinLogicalWidth || Height < kMinLogicalHeight) return FloorInShape(Width, Height);
  const int Design = std::min(Width / kDesignWidth, Height / kDesignHeight);
  const int Wanted = Asked > 0 ? std::min(Asked, kMaxScale) : std::max(WholeScale(Factor), Design);
  const int S =
      std::max(1, std::min({Wanted, Width / kMinLogicalWidth, Height / kMinLogicalHeight}));
  // Held back by the floor below two thirds of a point a pixel (the 14-pixel letters under
  // 9 points): the floor's size enlarged to the screen, where the fit enlarges it.
  if (Asked <= 0 && 3 * S < 2 * Factor) {
    const TScreenSize Floor = FloorInShape(Width, Height);
    if (FitFrame(Floor.Width, Floor.Height, Width, Height).Whole == 0) return Floor;
  }
  return {Width / S, Height / S, S};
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

// A frame coordinate of the smoothed picture (shrunk or enlarged): where a window pixel's centre
// falls, in 16.16 fixed point, and the pixel it falls after. Frame pixels are sampled at their
// centres.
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

// A and B mixed, B weighing Weight / 256; the alpha byte stays opaque. Most neighbours in
// a frame are alike (sky, night, ground): those need no arithmetic.
TPixel Mixed(TPixel A, TPixel B, uint32_t Weight) {
  if (A == B) return A | 0xFF000000u;
  const uint32_t Keep = 256 - Weight;
  const uint32_t RedBlue = ((A & 0xFF00FFu) * Keep + (B & 0xFF00FFu) * Weight) >> 8;
  const uint32_t Green = ((A & 0x00FF00u) * Keep + (B & 0x00FF00u) * Weight) >> 8;
  return 0xFF000000u | (RedBlue & 0xFF00FFu) | (Green & 0x00FF00u);
}

// Frame rows filtered across to the smoothed picture's columns. The last two are kept:
// neighbouring window rows mostly read the same frame rows.
class TFilteredRows {
 public:
  TFilteredRows(const TBitmap& Frame, const std::vector<TSample>& Columns)
      : Frame_(Frame), Columns_(Columns) {
    for (TSlot& Slot : Slots_) Slot.Pixels.resize(Columns.size());
  }
  // Frame row Y filtered, leaving the row at Keep (the other one in use) in place.
  const TPixel* Row(int Y, const TPixel* Keep = nullptr) {
    for (const TSlot& Slot : Slots_)
      if (Slot.Y == Y) return Slot.Pixels.data();
    TSlot& Slot = Slots_[0].Pixels.data() == Keep ? Slots_[1] : Slots_[0];
    if (&Slot == &Slots_[0]) std::swap(Slots_[0], Slots_[1]);  // the older one goes next
    TSlot& Fresh = Slots_[1];
    Fresh.Y = Y;
    const TPixel* Source = Frame_.ScanLine(Y);
    TPixel* Out = Fresh.Pixels.data();
    for (const TSample& C : Columns_) *Out++ = Mixed(Source[C.First], Source[C.Second], C.Next);
    return Fresh.Pixels.data();
  }

 private:
  struct TSlot {
    int Y = -1;
    std::vector<TPixel> Pixels;
  };
  const TBitmap& Frame_;
  const std::vector<TSample>& Columns_;
  std::array<TSlot, 2> Slots_;
};

// Upper and Lower mixed, Lower weighing Weight / 256, pixel by pixel: the formula of Mixed,
// four pixels at a time where SSE2 is there.
void MixRows(const TPixel* Upper, const TPixel* Lower, uint32_t Weight, int Count, TPixel* Out) {
  if (Weight == 0) {
    std::memcpy(Out, Upper, size_t(Count) * sizeof(TPixel));
    return;
  }
  int X = 0;
#ifdef __SSE2__
  const __m128i Keep = _mm_set1_epi16(short(256 - Weight));
  const __m128i Take = _mm_set1_epi16(short(Weight));
  const __m128i Zero = _mm_setzero_si128();
  const __m128i Opaque = _mm_set1_epi32(int(0xFF000000u));
  auto Mix = [&](__m128i A, __m128i B) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(A, Keep), _mm_mullo_epi16(B, Take)), 8);
  };
  for (; X + 4 <= Count; X += 4) {
    const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Upper + X));
    const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Lower + X));
    const __m128i Low = Mix(_mm_unpacklo_epi8(A, Zero), _mm_unpacklo_epi8(B, Zero));
    const __m128i High = Mix(_mm_unpackhi_epi8(A, Zero), _mm_unpackhi_epi8(B, Zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + X),
                     _mm_or_si128(_mm_packus_epi16(Low, High), Opaque));
  }
#endif
  for (; X < Count; ++X) Out[X] = Mixed(Upper[X], Lower[X], Weight);
}

void CopySmoothed(const TBitmap& Frame, const TRect& Target, const TFit& Fit, uint8_t* Base,
                  int Pitch) {
  const TRect& S = Fit.Shown;
  std::vector<TSample> Columns;
  Columns.reserve(size_t(Target.Width()));
  for (int X = Target.Left; X < Target.Right; ++X)
    Columns.push_back(SampleAt(X - S.Left, S.Width(), Fit.FrameWidth));
  TFilteredRows Filtered(Frame, Columns);
  for (int Y = Target.Top; Y < Target.Bottom; ++Y) {
    const TSample Row = SampleAt(Y - S.Top, S.Height(), Fit.FrameHeight);
    const TPixel* Upper = Filtered.Row(Row.First);
    const TPixel* Lower = Row.Next == 0 ? Upper : Filtered.Row(Row.Second, Upper);
    auto* Out = reinterpret_cast<TPixel*>(Base + ptrdiff_t(Y) * Pitch) + Target.Left;
    MixRows(Upper, Lower, Row.Next, Target.Width(), Out);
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
  const int S = int(std::min(WW / FW, WH / FH));
  // A whole step is kept unless the window holds the frame at least a third larger: below
  // that, crisp blocks with a border are worth more than the size.
  if (S >= 1 && (4 * S * FW > 3 * WW || 4 * S * FH > 3 * WH)) {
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
  // A smoothed pixel mixes the two frame pixels around its centre, on each axis: every one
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
  CopySmoothed(Frame, Fit.ToWindow(Area), Fit, Base, Pitch);
}

std::vector<TRect> DrawFitted(const TBitmap& Frame, std::vector<TRect> Areas, const TFit& Fit,
                              int WindowWidth, int WindowHeight, void* Pixels, int Pitch) {
  const TRect WholeFrame{0, 0, Frame.Width(), Frame.Height()};
  if (Areas.size() == 1 && Areas[0] == WholeFrame) {
    ClearAroundFit(Fit, WindowWidth, WindowHeight, Pixels, Pitch);
    CopyFitted(Frame, WholeFrame, Fit, Pixels, Pitch);
    return {TRect{0, 0, WindowWidth, WindowHeight}};
  }
  for (TRect& Area : Areas) {
    CopyFitted(Frame, Area, Fit, Pixels, Pitch);
    Area = Fit.ToWindow(Area);
  }
  return Areas;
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
