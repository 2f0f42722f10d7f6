// Large screens at an integer scale: which factor a screen gets, and the nearest-neighbour
// copy that shows each logical pixel as an S x S block.
#include <gtest/gtest.h>

#include <vector>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Scale.h"

namespace {

using platform::TBitmap;
using platform::TPixel;
using platform::TRect;

struct TScreenCase {
  int Width, Height;
  int Scale;
  int LogicalWidth, LogicalHeight;
};

TEST(PresentationScale, TwiceTheDesignSizeInBothDirectionsScalesByTheSmallerQuotient) {
  const TScreenCase Cases[] = {
      {1024, 768, 1, 1024, 768},   {1920, 1080, 1, 1920, 1080}, {2560, 1440, 1, 2560, 1440},
      {3840, 2160, 2, 1920, 1080}, {3840, 2400, 2, 1920, 1200}, {5120, 2880, 2, 2560, 1440},
      {7680, 4320, 4, 1920, 1080}, {3840, 2159, 1, 3840, 2159}, {5760, 2160, 2, 2880, 1080},
  };
  for (const TScreenCase& C : Cases) {
    const int S = platform::PresentationScale(C.Width, C.Height);
    EXPECT_EQ(S, C.Scale) << C.Width << "x" << C.Height;
    EXPECT_EQ(C.Width / S, C.LogicalWidth) << C.Width << "x" << C.Height;
    EXPECT_EQ(C.Height / S, C.LogicalHeight) << C.Width << "x" << C.Height;
  }
}

TBitmap Numbered(int W, int H) {
  TBitmap B(W, H, 32);
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) B.ScanLine(Y)[X] = TPixel(0xFF000000u | uint32_t(Y << 8 | X));
  }
  return B;
}

TEST(CopyScaled, EachPixelOfTheAreaBecomesABlockAndNothingElseIsWritten) {
  constexpr int kW = 13, kH = 9;
  constexpr TPixel kUntouched = 0x12345678;
  const TBitmap Frame = Numbered(kW, kH);
  // Odd and even left edges, on rows of 16-byte multiples (streamed) and not.
  for (const TRect Area : {TRect{3, 2, 11, 7}, TRect{2, 2, 13, 7}}) {
    for (int S : {1, 2, 3}) {
      for (int Pad : {5, 32 - (kW * S) % 32}) {
        // Rows longer than the picture, as a window surface's may be.
        const int RowPixels = kW * S + Pad;
        std::vector<TPixel> Target(size_t(RowPixels) * size_t(kH * S), kUntouched);
        platform::CopyScaled(Frame, Area, S, Target.data(), RowPixels * int(sizeof(TPixel)));
        for (int Y = 0; Y < kH * S; ++Y) {
          for (int X = 0; X < RowPixels; ++X) {
            const bool Inside = X >= Area.Left * S && X < Area.Right * S && Y >= Area.Top * S &&
                                Y < Area.Bottom * S;
            const TPixel Want = Inside ? Frame.Pixel(X / S, Y / S) : kUntouched;
            ASSERT_EQ(Target[size_t(Y) * size_t(RowPixels) + size_t(X)], Want)
                << "scale " << S << ", row of " << RowPixels << " at " << X << "," << Y;
          }
        }
      }
    }
  }
}

}  // namespace
