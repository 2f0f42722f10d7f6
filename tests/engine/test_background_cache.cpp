// The engine keeps its stretched background between paints: every paint must still show
// exactly what stretching the current background over the current Area shows, at once
// after a new background, a write to its pixels, a new Area or another canvas size.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "backends/headless/Headless.h"
#include "engine/uSprite.h"

namespace {

using platform::TBitmap;
using platform::TPixel;
using platform::TRect;

// Colours that differ at every pixel, so a wrong sample or a stale picture shows.
TBitmap Gradient(int W, int H, uint32_t Seed) {
  TBitmap B(W, H, 24);
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X)
      B.ScanLine(Y)[X] =
          0xFF000000u | (Seed * 0x9E3779B1u ^ uint32_t(Y * W + X) * 2654435761u) >> 8;
  }
  return B;
}

std::vector<TPixel> PixelsOf(const TBitmap& B) {
  return std::vector<TPixel>(B.Pixels(), B.Pixels() + size_t(B.Width()) * size_t(B.Height()));
}

class BackgroundCache : public ::testing::Test {
 protected:
  static constexpr TPixel kDirt = 0xFF123456u;

  BackgroundCache() {
    Engine->Background = Gradient(7, 5, 1);
    Engine->HasBackground = true;
  }
  // Paints over a dirty frame and compares with a plain stretch of the current state.
  void ExpectStretchedBackground(const std::string& After) {
    SCOPED_TRACE(After);
    std::fill(Screen->Pixels(), Screen->Pixels() + Screen->Width() * Screen->Height(), kDirt);
    TBitmap Want(Screen->Width(), Screen->Height(), 32);
    std::fill(Want.Pixels(), Want.Pixels() + Want.Width() * Want.Height(), kDirt);
    Want.Canvas().StretchDraw(Engine->Area, Engine->Background);
    Engine->DrawAll();
    EXPECT_EQ(PixelsOf(*Screen), PixelsOf(Want));
  }

  platform::THeadlessApp App;
  std::unique_ptr<TBitmap> Screen = std::make_unique<TBitmap>(40, 30, 32);
  std::unique_ptr<wv::TSpriteEngine> Engine =
      std::make_unique<wv::TSpriteEngine>(&Screen->Canvas(), TRect{0, 0, 40, 30});
};

TEST_F(BackgroundCache, EveryPaintShowsTheCurrentBackgroundOverTheCurrentArea) {
  wvtest::TempDirFixture Dir;
  Dir.Write("bg.bmp", wvtest::MakeBmp24(
                          3, 4, [](int X, int Y) { return uint32_t(X * 80 + Y * 0x4000 + 9); }));
  const struct {
    const char* Change;
    std::function<void()> Apply;
  } Steps[] = {
      {"the first paint", [] {}},
      {"a second paint of the same", [] {}},
      {"LoadBackground", [&] { Engine->LoadBackground("bg.bmp"); }},
      {"a background assigned", [&] { Engine->Background = Gradient(9, 2, 2); }},
      {"one pixel written", [&] { Engine->Background.ScanLine(1)[4] = 0xFF00FF00u; }},
      {"a drawing on the background's canvas",
       [&] {
         Engine->Background.Canvas().FillRect(TRect{0, 0, 2, 1});
       }},
      {"the same size as the area", [&] { Engine->Background = Gradient(40, 30, 3); }},
      {"Area moved",
       [&] {
         Engine->Area = TRect{5, 3, 45, 33};
       }},
      {"Area resized",
       [&] {
         Engine->Area = TRect{2, 2, 20, 25};
       }},
      {"Area partly above and left of the canvas",
       [&] {
         Engine->Area = TRect{-9, -4, 31, 26};
       }},
      {"Area outside the canvas",
       [&] {
         Engine->Area = TRect{50, 0, 60, 10};
       }},
      {"Area back over the canvas",
       [&] {
         Engine->Area = TRect{0, 0, 40, 30};
       }},
      {"a canvas of another size",
       [&] {
         Screen = std::make_unique<TBitmap>(23, 31, 32);
         Engine->SetCanvas(&Screen->Canvas());
       }},
      {"a background too small to load", [&] { Engine->LoadBackground("missing.bmp"); }},
  };
  for (const auto& S : Steps) {
    S.Apply();
    ExpectStretchedBackground(S.Change);
  }
}

}  // namespace
