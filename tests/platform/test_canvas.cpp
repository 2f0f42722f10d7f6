// The software canvas: focus rectangles, alpha blending, opaque text and clipped copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "platform/system/LargeAlloc.h"

namespace {

using platform::ColorToPixel;
using platform::TBitmap;
using platform::TBlendFunction;
using platform::TPixel;
using platform::TRect;

// A bitmap whose every pixel differs from its neighbours, alpha included.
TBitmap Pattern(int W, int H, uint32_t Seed = 1) {
  TBitmap B(W, H, 32);
  uint32_t V = Seed;
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) {
      V = V * 1664525u + 1013904223u;
      B.ScanLine(Y)[X] = V;
    }
  }
  return B;
}

std::vector<TPixel> PixelsOf(const TBitmap& B) {
  return std::vector<TPixel>(B.Pixels(), B.Pixels() + size_t(B.Width()) * size_t(B.Height()));
}

bool OnBorder(const TRect& R, int X, int Y) {
  const bool Inside = X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
  return Inside && (X == R.Left || X == R.Right - 1 || Y == R.Top || Y == R.Bottom - 1);
}

TEST(CanvasFocusRect, SecondCallRestoresAndOnlyTheBorderChanges) {
  const TRect Cases[] = {
      {1, 1, 9, 7}, {2, 2, 7, 8},   {0, 0, 12, 10}, {3, 0, 4, 10}, {0, 4, 12, 5},
      {5, 5, 6, 6}, {-3, -2, 4, 5}, {8, 6, 15, 13}, {1, 1, 3, 3},  {2, 1, 5, 2},
  };
  for (const TRect& R : Cases) {
    TBitmap B = Pattern(12, 10);
    const TBitmap Original = B;
    B.Canvas().DrawFocusRect(R);
    int Changed = 0;
    for (int Y = 0; Y < B.Height(); ++Y) {
      for (int X = 0; X < B.Width(); ++X) {
        const TPixel Was = Original.Pixel(X, Y);
        const TPixel Now = B.Pixel(X, Y);
        if (Now == Was) continue;
        ++Changed;
        EXPECT_TRUE(OnBorder(R, X, Y)) << X << "," << Y;
        EXPECT_EQ(Now, Was ^ 0x00FFFFFFu) << "inverted, alpha kept";
      }
    }
    EXPECT_GT(Changed, 0) << R.Left << "," << R.Top;
    B.Canvas().DrawFocusRect(R);
    EXPECT_EQ(PixelsOf(B), PixelsOf(Original)) << R.Left << "," << R.Top;
  }

  TBitmap B = Pattern(12, 10);
  const TBitmap Original = B;
  B.Canvas().DrawFocusRect(TRect{4, 4, 4, 9});      // empty: nothing
  B.Canvas().DrawFocusRect(TRect{20, 20, 30, 30});  // outside: nothing
  EXPECT_EQ(PixelsOf(B), PixelsOf(Original));
}

// ---------------------------------------------------------------------------
// AlphaBlend: dest := S * k + D * (1 - A * k / 255), k = constant alpha / 255

struct TBlendCase {
  TPixel Source;  // premultiplied, alpha in the high byte
  TPixel Dest;
  uint8_t K;
  uint8_t Format;
};

double Expected(const TBlendCase& C, int Shift) {
  const double S = (C.Source >> Shift) & 0xFF;
  const double D = (C.Dest >> Shift) & 0xFF;
  const double K = C.K / 255.0;
  const double A = C.Format == 1 ? (C.Source >> 24) * K / 255.0 : K;
  return S * K + D * (1 - A);
}

TEST(CanvasAlphaBlend, FollowsTheSourceOverFormula) {
  const TBlendCase Cases[] = {
      {0xFFC86432, 0xFF0A141E, 255, 1},  // opaque: the source
      {0x00000000, 0xFF0A141E, 255, 1},  // cleared key pixel: the destination
      {0x80403200, 0xFFC8C8C8, 255, 1},  // half alpha, premultiplied
      {0x80403200, 0xFFC8C8C8, 127, 1}, {0xFFC86432, 0xFF0A141E, 127, 1},
      {0xFFFFFFFF, 0xFFFFFFFF, 200, 1},  // never above 255
      {0xFFC86432, 0xFF0A141E, 0, 1},    // fully faded
      {0x10C86432, 0xFF0A141E, 100, 0},  // no per-pixel alpha: k alone
  };
  for (const TBlendCase& C : Cases) {
    TBitmap Src(3, 1, 32);
    TBitmap Dst(3, 1, 32);
    for (int X = 0; X < 3; ++X) {
      Src.ScanLine(0)[X] = C.Source;
      Dst.ScanLine(0)[X] = C.Dest;
    }
    TBlendFunction F;
    F.SourceConstantAlpha = C.K;
    F.AlphaFormat = C.Format;
    Dst.Canvas().AlphaBlend(1, 0, 1, 1, Src, 2, 0, 1, 1, F);
    EXPECT_EQ(Dst.Pixel(0, 0), C.Dest);
    EXPECT_EQ(Dst.Pixel(2, 0), C.Dest);
    for (int Shift = 0; Shift < 24; Shift += 8) {
      EXPECT_NEAR(double((Dst.Pixel(1, 0) >> Shift) & 0xFF), Expected(C, Shift), 1.0)
          << std::hex << C.Source << " over " << C.Dest << " k " << std::dec << int(C.K)
          << " channel " << Shift / 8;
    }
  }
}

// ---------------------------------------------------------------------------
// TextOut

TEST(CanvasText, DrawsAnOpaqueBoxOfTheBrushColour) {
  struct {
    int X, Y;
  } const Cases[] = {{3, 2}, {-4, -3}, {30, 12}};
  const TPixel Back = ColorToPixel(0x030201, 0);  // no mix of green and black gives this
  for (const auto& C : Cases) {
    TBitmap B(40, 20, 32);
    for (int Y = 0; Y < 20; ++Y)
      for (int X = 0; X < 40; ++X) B.ScanLine(Y)[X] = Back;
    platform::TCanvas& Canvas = B.Canvas();
    Canvas.BrushColor = 0x00FF00;
    const std::string Text = "Hi 0";
    const int W = Canvas.TextWidth(Text);
    const int H = Canvas.TextHeight(Text);
    ASSERT_GT(W, 0);
    ASSERT_GT(H, 0);
    Canvas.TextOut(C.X, C.Y, Text);
    int Brush = 0;
    int Ink = 0;
    for (int Y = 0; Y < 20; ++Y) {
      for (int X = 0; X < 40; ++X) {
        const TPixel P = B.Pixel(X, Y);
        const bool InBox = X >= C.X && X < C.X + W && Y >= C.Y && Y < C.Y + H;
        if (!InBox) {
          EXPECT_EQ(P, Back) << X << "," << Y;
          continue;
        }
        EXPECT_EQ(platform::PixelAlpha(P), 255) << X << "," << Y;
        EXPECT_EQ(P & 0x00FF00FFu, 0u) << "only green and black mix: " << X << "," << Y;
        (P == ColorToPixel(0x00FF00, 255) ? Brush : Ink) += 1;
      }
    }
    EXPECT_GT(Brush, 0);
    if (C.X == 3) {
      EXPECT_GT(Ink, 0);  // the whole text lies inside
    }
  }
}

// ---------------------------------------------------------------------------
// CopyRect and StretchDraw

struct TCopyCase {
  const char* Name;
  TRect Dest;
  TRect Src;
};

TEST(CanvasCopyRect, ClipsAtTheEdgesOfBothBitmaps) {
  const TCopyCase Cases[] = {
      {"inside", {2, 3, 6, 6}, {1, 1, 5, 4}},
      {"off the left and top", {-2, -1, 3, 3}, {0, 0, 5, 4}},
      {"off the right and bottom", {8, 7, 14, 12}, {1, 0, 7, 5}},
      {"source off its left and top", {2, 2, 7, 6}, {-2, -1, 3, 3}},
      {"source off its right and bottom", {0, 0, 5, 5}, {4, 3, 9, 8}},
      {"both sides at once", {-3, 6, 13, 11}, {-1, 2, 15, 7}},
      {"wholly outside the target", {20, 0, 24, 4}, {0, 0, 4, 4}},
      {"wholly outside the source", {0, 0, 4, 4}, {7, 0, 11, 4}},
      {"empty", {2, 2, 2, 6}, {0, 0, 0, 4}},
  };
  const TBitmap Source = Pattern(7, 6, 77);
  for (const TCopyCase& C : Cases) {
    TBitmap Target = Pattern(10, 9, 5);
    const TBitmap Original = Target;
    Target.Canvas().CopyRect(C.Dest, Source, C.Src);
    for (int Y = 0; Y < Target.Height(); ++Y) {
      for (int X = 0; X < Target.Width(); ++X) {
        TPixel Want = Original.Pixel(X, Y);
        const bool InDest =
            X >= C.Dest.Left && X < C.Dest.Right && Y >= C.Dest.Top && Y < C.Dest.Bottom;
        const int SX = C.Src.Left + X - C.Dest.Left;
        const int SY = C.Src.Top + Y - C.Dest.Top;
        if (InDest && SX >= 0 && SY >= 0 && SX < Source.Width() && SY < Source.Height())
          Want = Source.Pixel(SX, SY);
        EXPECT_EQ(Target.Pixel(X, Y), Want) << C.Name << " at " << X << "," << Y;
      }
    }
  }
}

TEST(CanvasCopyRect, StretchDrawScalesByNearestPixel) {
  TBitmap Source(2, 3, 24);
  for (int Y = 0; Y < 3; ++Y)
    for (int X = 0; X < 2; ++X) Source.ScanLine(Y)[X] = TPixel(10 * Y + X + 1);
  TBitmap Target(8, 8, 32);
  Target.Canvas().StretchDraw(TRect{-2, 1, 6, 7}, Source);  // 4 times as wide, twice as high
  for (int Y = 0; Y < 8; ++Y) {
    for (int X = 0; X < 8; ++X) {
      TPixel Want = 0;
      if (X < 6 && Y >= 1 && Y < 7) Want = TPixel(10 * ((Y - 1) / 2) + (X + 2) / 4 + 1);
      EXPECT_EQ(Target.Pixel(X, Y), Want) << X << "," << Y;
    }
  }
}

}  // namespace

// Pictures live in blocks that may be mapped on huge-page boundaries: blocks on both sides
// of the 2 MiB threshold hold what is written, and large ones come 2 MiB-aligned (except
// in the sanitizer builds, which keep the ordinary heap).
TEST(LargeAllocator, KeepsContentsAcrossTheThreshold) {
  for (const size_t Bytes : {size_t(4096), size_t(3) << 20}) {
    auto* Block = static_cast<uint32_t*>(platform::backend::AllocateLarge(Bytes));
    const size_t Count = Bytes / sizeof(uint32_t);
    for (uint32_t I = 0; I < Count; ++I) Block[I] = I * 2654435761u;
    for (uint32_t I = 0; I < Count; ++I) ASSERT_EQ(Block[I], I * 2654435761u) << Bytes;
    platform::backend::FreeLarge(Block, Bytes);
  }
  platform::TBitmap Big(2048, 1024, 32);
  Big.ScanLine(1023)[2047] = 7;
  const platform::TBitmap Copy(Big);
  EXPECT_EQ(Copy.Pixel(2047, 1023), 7u);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Big.Pixels()) % (2u << 20), 0u);
#endif
}

// A bitmap drawn in memory lent to it (a screen's): its picture moves there and its writes
// land there, until it is written while a copy shares the memory or is resized; the lender's
// keeper is let go once no bitmap reads the memory.
TEST(LentPixels, HoldTheBitmapUntilItNeedsMemoryOfItsOwn) {
  TBitmap B(4, 2, 32);
  B.ScanLine(1)[3] = 0x123456;
  std::vector<TPixel> Memory(8, 0xDEAD);
  auto Keeper = std::make_shared<int>(0);
  B.MovePixelsTo(Memory.data(), Keeper);
  EXPECT_EQ(Memory[7], 0x123456u);
  EXPECT_EQ(Memory[0], 0u);
  B.ScanLine(0)[0] = 5;
  EXPECT_EQ(Memory[0], 5u);
  {
    const TBitmap Copy(B);
    B.ScanLine(0)[1] = 6;
    EXPECT_NE(std::as_const(B).Pixels(), Memory.data());
    EXPECT_EQ(B.Pixel(0, 0), 5u);
    EXPECT_EQ(Memory[1], 0u);
    EXPECT_EQ(Copy.Pixel(1, 0), 0u);
    EXPECT_EQ(Keeper.use_count(), 2);  // the copy still reads it
  }
  EXPECT_EQ(Keeper.use_count(), 1);
  B.MovePixelsTo(Memory.data(), Keeper);
  EXPECT_EQ(Memory[1], 6u);
  B.SetSize(2, 2);
  EXPECT_NE(std::as_const(B).Pixels(), Memory.data());
  EXPECT_EQ(Keeper.use_count(), 1);
}
