// Every vector path of the canvas gives the pixels of the portable one: colour key, alpha
// blend and stretch, over widths that exercise the vector bodies and their scalar tails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Blit.h"

namespace {

using platform::TBitmap;
using platform::TBlendFunction;
using platform::TPixel;
using platform::TRect;
using platform::blit::TPath;

// Pixels drawn from a small palette so keys, cleared pixels and opaque runs all occur.
TBitmap Sheet(int W, int H, uint32_t Seed) {
  TBitmap B(W, H, 32);
  uint32_t V = Seed;
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) {
      V = V * 1664525u + 1013904223u;
      const uint32_t Kind = (V >> 28) % 4;
      TPixel P = V;
      if (Kind == 0) P = 0;                                // cleared key pixel
      if (Kind == 1) P = 0x00FF00FFu | (V & 0xFF000000u);  // magenta, any alpha
      if (Kind == 2) P |= 0xFF000000u;                     // opaque
      if (X / 9 % 3 == 1) P = 0;                           // transparent runs
      if (X / 7 % 4 == 2) P |= 0xFF000000u;                // opaque runs
      B.ScanLine(Y)[X] = P;
    }
  }
  return B;
}

std::vector<TPixel> PixelsOf(const TBitmap& B) {
  return std::vector<TPixel>(B.Pixels(), B.Pixels() + size_t(B.Width()) * size_t(B.Height()));
}

// Draws a fixed series of blits on a fresh target with the current path.
std::vector<TPixel> DrawSeries() {
  const TBitmap Source = Sheet(53, 21, 11);
  const TBitmap Back = Sheet(37, 5, 3);
  TBitmap Target = Sheet(71, 29, 7);
  platform::TCanvas& C = Target.Canvas();
  const uint8_t Alphas[] = {255, 254, 200, 128, 127, 1, 0};
  int Step = 0;
  for (const uint8_t K : Alphas) {
    for (const uint8_t Format : {uint8_t(0), uint8_t(1)}) {
      TBlendFunction F;
      F.SourceConstantAlpha = K;
      F.AlphaFormat = Format;
      const int W = 1 + (Step * 7) % 53;
      C.AlphaBlend(-3 + Step % 9, Step % 11 - 2, W, 17, Source, Step % 5, 2, W, 17, F);
      ++Step;
    }
  }
  for (int W : {1, 3, 4, 5, 8, 9, 15, 16, 17, 31, 33, 53}) {
    C.TransparentBlt(W % 13 - 4, W % 7, W, 13, Source, 53 - W, 3, W, 13, platform::clFuchsia);
  }
  C.StretchDraw(TRect{-5, 2, 300, 23}, Back);  // rows long enough to stream
  C.TransparentBlt(0, 0, 71, 29, Source, 0, 0, 53, 21, platform::clFuchsia);  // scaled
  TBlendFunction Half;
  Half.SourceConstantAlpha = 128;
  Half.AlphaFormat = 1;
  C.AlphaBlend(4, 4, 60, 20, Source, 0, 0, 53, 21, Half);
  return PixelsOf(Target);
}

class BlitPaths : public ::testing::TestWithParam<TPath> {
 protected:
  void SetUp() override {
    if (!platform::blit::Supported(GetParam())) GTEST_SKIP() << "not on this CPU";
  }
  void TearDown() override { platform::blit::UsePath(platform::blit::BestPath()); }
};

TEST_P(BlitPaths, DrawTheSamePixelsAsThePortablePath) {
  ASSERT_TRUE(platform::blit::UsePath(TPath::Portable));
  const std::vector<TPixel> Reference = DrawSeries();
  ASSERT_TRUE(platform::blit::UsePath(GetParam()));
  const std::vector<TPixel> Got = DrawSeries();
  ASSERT_EQ(Got.size(), Reference.size());
  for (size_t I = 0; I < Got.size(); ++I) {
    EXPECT_EQ(Got[I], Reference[I])
        << platform::blit::PathName(GetParam()) << " at " << I % 71 << "," << I / 71;
  }
}

TEST_P(BlitPaths, BlendFollowsTheFormulaPerChannel) {
  ASSERT_TRUE(platform::blit::UsePath(GetParam()));
  // One row of 19 pixels (vector bodies and a tail), every source alpha and k tried.
  for (uint32_t K : {255u, 180u, 77u, 1u}) {
    for (uint32_t A = 0; A < 256; A += 15) {
      TBitmap Src(19, 1, 32);
      TBitmap Dst(19, 1, 32);
      for (int X = 0; X < 19; ++X) {
        const uint32_t C = (A * (40 + 9 * uint32_t(X))) / 255;  // premultiplied
        Src.ScanLine(0)[X] = (A << 24) | (C << 16) | ((C / 2) << 8) | (A - C / 3);
        Dst.ScanLine(0)[X] = 0xFF000000u | uint32_t(X * 13) << 16 | 0x8040u;
      }
      const TBitmap Before = Dst;
      TBlendFunction F;
      F.SourceConstantAlpha = uint8_t(K);
      F.AlphaFormat = 1;
      Dst.Canvas().AlphaBlend(0, 0, 19, 1, Src, 0, 0, 19, 1, F);
      for (int X = 0; X < 19; ++X) {
        const TPixel S = Src.Pixel(X, 0);
        const TPixel D = Before.Pixel(X, 0);
        for (int Shift = 0; Shift < 32; Shift += 8) {
          const double Want = ((S >> Shift) & 0xFF) * K / 255.0 +
                              ((D >> Shift) & 0xFF) * (1 - (S >> 24) * K / 65025.0);
          // Three roundings (A * k, S * k, D * (255 - A)) of half a unit each at most.
          EXPECT_NEAR(double((Dst.Pixel(X, 0) >> Shift) & 0xFF), std::min(Want, 255.0), 1.5)
              << "k " << K << " alpha " << A << " x " << X << " channel " << Shift / 8;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Blit, BlitPaths,
                         ::testing::Values(TPath::Portable, TPath::Sse2, TPath::Avx2),
                         [](const ::testing::TestParamInfo<TPath>& Info) {
                           return std::string(platform::blit::PathName(Info.param));
                         });

}  // namespace
