// The logical screen a physical one gets at the platform's scale, and the nearest-neighbour
// copy that shows each logical pixel as an S x S block; and a frame fitted into a window of
// another size.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Scale.h"

namespace {

using platform::TBitmap;
using platform::TFit;
using platform::TPixel;
using platform::TPoint;
using platform::TRect;

// Checks the arithmetic that turns a physical screen into a logical one and a finished frame back
// into window pixels. Size rules are tested from tables of named cases, copies by comparing the
// target pixel by pixel. The copy tests prefill the target with a marker value, so a stray write
// shows up as well as a wrong colour. For fitted frames the order is fixed: FitFrame comes first,
// and the TFit it returns maps points and areas and is handed on to CopyFitted or ClearAroundFit.
// A block or Whole of 0 means a ratio that is not made of whole blocks.
struct TScreenCase {
  const char* Name;
  int Width, Height;
  // The platform's scale, 1.0 being 100 %. The rows with 0.0 and 0.5 expect the same result as
  // 1.0, so an unknown or tiny factor never enlarges the logical screen.
  double Factor;
  // Either kScaleAuto or a block size wanted by the user. It is a wish, not a promise: 3 on 1080p
  // would leave 360 rows, so the row expects blocks of 2 and 540 rows.
  int Asked;
  platform::TScreenSize Logical;
};

// The automatic rows show an order of choices. The factor rounds to a whole block; if that leaves
// too few logical pixels, a smaller block is taken as long as a pixel stays at least two thirds of
// a point; failing that, the floor size is enlarged by a fraction. For 2532 x 1170 at 3, blocks of
// 3 leave 390 rows, too few, and blocks of 2 leave 585. For 1366 x 768 at 1.75, a single pixel is
// only 0.57 of a point, so 480 rows are enlarged 768 / 480 = 1.6 times and the width is 1366 /
// 1.6, rounded to 854.
TEST(LogicalScreenSize, ThePlatformsScaleInWholeBlocksNeverBelowTheFloor) {
  using platform::kScaleAuto;
  // Used by the rows below the floor, whose other side follows from the screen's shape. Adding
  // 195, half of 390, before dividing by 390 rounds to the nearest: with a floor of 480, (405120 +
  // 195) / 390 gives 1039.
  const int F = platform::kMinLogicalHeight;
  const TScreenCase Cases[] = {
      {"1080p at 100 %: as ever", 1920, 1080, 1.0, kScaleAuto, {1920, 1080, 1}},
      {"4K at 200 %", 3840, 2160, 2.0, kScaleAuto, {1920, 1080, 2}},
      {"4K at 100 %: the design size twice", 3840, 2160, 1.0, kScaleAuto, {1920, 1080, 2}},
      {"8K at 100 %", 7680, 4320, 1.0, kScaleAuto, {1920, 1080, 4}},
      {"a 4K line short: not twice the design", 3840, 2159, 1.0, kScaleAuto, {3840, 2159, 1}},
      {"13-inch laptop at 200 %", 2560, 1600, 2.0, kScaleAuto, {1280, 800, 2}},
      {"1440p at 100 %", 2560, 1440, 1.0, kScaleAuto, {2560, 1440, 1}},
      {"1440p at 125 %: rounded down", 2560, 1440, 1.25, kScaleAuto, {2560, 1440, 1}},
      {"1440p at 150 %: rounded up", 2560, 1440, 1.5, kScaleAuto, {1280, 720, 2}},
      {"1080p at 150 %", 1920, 1080, 1.5, kScaleAuto, {960, 540, 2}},
      {"1080p at 175 %", 1920, 1080, 1.75, kScaleAuto, {960, 540, 2}},
      {"1080p at 125 %: rounded down", 1920, 1080, 1.25, kScaleAuto, {1920, 1080, 1}},
      {"1366 x 768 at 150 %: two thirds of a point, whole",
       1366,
       768,
       1.5,
       kScaleAuto,
       {1366, 768, 1}},
      {"4K at 300 %", 3840, 2160, 3.0, kScaleAuto, {1280, 720, 3}},
      {"1366 x 768 at 175 %: the floor enlarged 1.6", 1366, 768, 1.75, kScaleAuto, {854, 480, 0}},
      {"844 x 390 at 3: two thirds of a point in whole blocks",
       2532,
       1170,
       3.0,
       kScaleAuto,
       {1266, 585, 2}},
      {"740 x 360 at 2: the floor enlarged 1.5", 1480, 720, 2.0, kScaleAuto, {987, 480, 0}},
      {"800 x 360 at 3", 2400, 1080, 3.0, kScaleAuto, {1200, 540, 2}},
      {"360 x 800 at 3, upright: the floor's width enlarged",
       1080,
       2400,
       3.0,
       kScaleAuto,
       {640, 1422, 0}},
      {"915 x 412 at 2.625", 2402, 1082, 2.625, kScaleAuto, {1201, 541, 2}},
      {"412 x 915 at 2.625, upright", 1082, 2402, 2.625, kScaleAuto, {640, 1421, 0}},
      {"390 x 844 at 3, upright", 1170, 2532, 3.0, kScaleAuto, {640, 1385, 0}},
      {"below two thirds, the floor a sixth larger only: whole",
       1480,
       560,
       2.0,
       kScaleAuto,
       {1480, 560, 1}},
      {"phone at 3, asked 1", 2532, 1170, 3.0, 1, {2532, 1170, 1}},
      {"phone at 2, asked 1: whole", 1480, 720, 2.0, 1, {1480, 720, 1}},
      {"below the floor: its height in the screen's shape",
       844,
       390,
       1.0,
       kScaleAuto,
       {(844 * F + 195) / 390, F, 0}},
      {"below the floor's width",
       390,
       844,
       1.0,
       kScaleAuto,
       {platform::kMinLogicalWidth, (844 * platform::kMinLogicalWidth + 195) / 390, 0}},
      {"asked 1 on 4K", 3840, 2160, 1.0, 1, {3840, 2160, 1}},
      {"asked 2 at 100 %", 2560, 1440, 1.0, 2, {1280, 720, 2}},
      {"asked 3 on 1080p: held by the floor", 1920, 1080, 1.0, 3, {960, 540, 2}},
      {"asked beyond the largest", 7680, 4320, 1.0, 99, {960, 540, platform::kMaxScale}},
      {"no factor known", 1920, 1080, 0.0, kScaleAuto, {1920, 1080, 1}},
      {"a factor below 1", 1920, 1080, 0.5, kScaleAuto, {1920, 1080, 1}},
  };
  for (const TScreenCase& C : Cases) {
    const platform::TScreenSize Got =
        platform::LogicalScreenSize(C.Width, C.Height, C.Factor, C.Asked);
    // The fields are written out by hand so that a failing row shows the size and block it got
    // beside its name.
    EXPECT_EQ(Got, C.Logical) << C.Name << ": " << Got.Width << "x" << Got.Height
                              << " in blocks of " << Got.Block;
  }
}

// Rounding by ratio puts the border between two blocks at their geometric mean, not halfway.
// Between 1 and 2 it is about 1.414, hence 1.4 gives 1 and 1.42 gives 2; between 2 and 3 it is
// about 2.449, hence 2.5 gives 3. The last pair checks that the result is held at kMaxScale.
TEST(WholeScale, TheNearestWholeBlockByRatio) {
  const std::pair<double, int> Cases[] = {
      {1.0, 1},  {1.25, 1}, {1.4, 1},   {1.42, 2}, {1.5, 2}, {2.0, 2},
      {2.25, 2}, {2.5, 3},  {2.625, 3}, {3.0, 3},  {3.5, 4}, {40.0, platform::kMaxScale}};
  for (const auto& [Factor, Whole] : Cases)
    EXPECT_EQ(platform::WholeScale(Factor), Whole) << Factor;
}

// Gives each pixel its own position as its colour: the pixel at column 5, row 2 is 0xFF000205. A
// copy that takes a wrong source pixel is therefore caught. The column has only the low 8 bits, so
// frames wider than 256 would repeat or mix values.
TBitmap Numbered(int W, int H) {
  TBitmap B(W, H, 32);
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) B.ScanLine(Y)[X] = TPixel(0xFF000000u | uint32_t(Y << 8 | X));
  }
  return B;
}

TEST(CopyScaled, EachPixelOfTheAreaBecomesABlockAndNothingElseIsWritten) {
  // The width equals the right edge of the second area below, so that area also covers the frame's
  // last column, right beside the row's padding.
  constexpr int kW = 13, kH = 9;
  // The top byte differs from the 0xFF of all Numbered pixels, so an untouched target pixel cannot
  // pass for a copied one.
  constexpr TPixel kUntouched = 0x12345678;
  const TBitmap Frame = Numbered(kW, kH);
  // Odd and even left edges, on rows of 16-byte multiples (streamed) and not.
  for (const TRect Area : {TRect{3, 2, 11, 7}, TRect{2, 2, 13, 7}}) {
    for (int S : {1, 2, 3}) {
      // The second padding fills the row up to a multiple of 32 pixels: 13 + 19, 26 + 6 and 39 +
      // 25 for the three scales. The first gives rows of 18, 31 and 44 pixels.
      for (int Pad : {5, 32 - (kW * S) % 32}) {
        // Rows longer than the picture, as a window surface's may be.
        const int RowPixels = kW * S + Pad;
        std::vector<TPixel> Target(size_t(RowPixels) * size_t(kH * S), kUntouched);
        // The row length is passed in bytes, while the checks below index the target in pixels.
        platform::CopyScaled(Frame, Area, S, Target.data(), RowPixels * int(sizeof(TPixel)));
        for (int Y = 0; Y < kH * S; ++Y) {
          for (int X = 0; X < RowPixels; ++X) {
            // Areas exclude their right and bottom edges, and scaling keeps that: columns 3 to 11
            // at scale 2 become 6 up to but not including 22.
            const bool Inside = X >= Area.Left * S && X < Area.Right * S && Y >= Area.Top * S &&
                                Y < Area.Bottom * S;
            // Integer division leads back to the source: at scale 3, target columns 9, 10 and 11
            // all read frame column 3. The frame is read only inside the area, because in the
            // padding X / S can lie beyond its width.
            const TPixel Want = Inside ? Frame.Pixel(X / S, Y / S) : kUntouched;
            ASSERT_EQ(Target[size_t(Y) * size_t(RowPixels) + size_t(X)], Want)
                << "scale " << S << ", row of " << RowPixels << " at " << X << "," << Y;
          }
        }
      }
    }
  }
}

struct TFitCase {
  const char* Name;
  int FrameW, FrameH, WindowW, WindowH;
  // In window pixels, right and bottom edges excluded; what lies outside it is the bars.
  TRect Shown;
  int Whole;
};

// The tighter side sets the ratio and the spare is halved, rounding down. A 4000 x 2200 window
// holds two blocks of 1920 x 1080, leaving 160 and 40 pixels, so the picture starts at 80,20.
// Whole blocks are kept until stretching would gain a third: 1279 / 960 stays whole, 1280 / 960 is
// smoothed.
TEST(FitFrame, KeepsTheShapeInWholeBlocksWhereTheyFitAndSmoothsOtherwise) {
  const TFitCase Cases[] = {
      {"the screen itself", 1920, 1080, 1920, 1080, {0, 0, 1920, 1080}, 1},
      {"a 4K screen", 1920, 1080, 3840, 2160, {0, 0, 3840, 2160}, 2},
      {"less than a block spare", 1920, 1080, 3841, 2161, {0, 0, 3840, 2160}, 2},
      {"taller window: bars above and below", 1920, 1080, 1920, 1200, {0, 60, 1920, 1140}, 1},
      {"wider window, two blocks", 1920, 1080, 4000, 2200, {80, 20, 3920, 2180}, 2},
      {"a 16:9 window at 80 %", 1920, 1080, 1536, 864, {0, 0, 1536, 864}, 0},
      {"a narrow window", 1920, 1080, 960, 1000, {0, 230, 960, 770}, 0},
      {"a flat window", 1920, 1080, 1600, 450, {400, 0, 1200, 450}, 0},
      {"a 4:3 frame in a 16:9 window", 1024, 768, 1280, 720, {160, 0, 1120, 720}, 0},
      {"just under a third larger: whole", 960, 540, 1279, 719, {159, 89, 1119, 629}, 1},
      {"a third larger: enlarged", 960, 540, 1280, 720, {0, 0, 1280, 720}, 0},
      {"the floor on a 2x phone: 1.5", 987, 480, 1480, 720, {0, 0, 1480, 720}, 0},
      {"two blocks and a third", 600, 300, 1600, 800, {0, 0, 1600, 800}, 0},
  };
  for (const TFitCase& C : Cases) {
    const TFit Fit = platform::FitFrame(C.FrameW, C.FrameH, C.WindowW, C.WindowH);
    EXPECT_EQ(Fit.Shown, C.Shown) << C.Name;
    EXPECT_EQ(Fit.Whole, C.Whole) << C.Name;
  }
}

// A point is taken relative to Shown and scaled with rounding down. In the half-size window
// 480,500 becomes 480 * 2 and (500 - 230) * 2. Points outside act like the nearest shown pixel, so
// 2000,990 counts as 959,769 and gives 1918,1078, not the frame's last pixel 1919,1079.
TEST(FitFrame, WindowPointsMapToTheFramePixelUnderThemAndClampAtTheEdges) {
  const TFit Shrunk = platform::FitFrame(1920, 1080, 960, 1000);  // shown at 0,230 .. 960,770
  EXPECT_EQ(Shrunk.ToFrame(0, 230), (TPoint{0, 0}));
  EXPECT_EQ(Shrunk.ToFrame(480, 500), (TPoint{960, 540}));
  EXPECT_EQ(Shrunk.ToFrame(959, 769), (TPoint{1918, 1078}));
  EXPECT_EQ(Shrunk.ToFrame(-5, 10), (TPoint{0, 0}));           // in the bar above
  EXPECT_EQ(Shrunk.ToFrame(2000, 990), (TPoint{1918, 1078}));  // beyond the window
  const TFit Blocks = platform::FitFrame(1920, 1080, 4000, 2200);
  EXPECT_EQ(Blocks.ToFrame(80, 20), (TPoint{0, 0}));
  EXPECT_EQ(Blocks.ToFrame(81, 23), (TPoint{0, 1}));
  EXPECT_EQ(Blocks.ToFrame(3919, 2179), (TPoint{1919, 1079}));
  // Here one frame pixel covers one and a half window pixels: column 2 lands at 1.33 and column 3
  // just past 2, both rounded down.
  const TFit Enlarged = platform::FitFrame(987, 480, 1480, 720);
  EXPECT_EQ(Enlarged.ToFrame(2, 2), (TPoint{1, 1}));
  EXPECT_EQ(Enlarged.ToFrame(3, 3), (TPoint{2, 2}));
  EXPECT_EQ(Enlarged.ToFrame(1479, 719), (TPoint{986, 479}));
}

// Every window pixel the copy writes lies in ToWindow(Area), every one it writes is what the
// whole frame's copy gives there, and no pixel outside ToWindow(Area) changes when Area
// does: a changed area redrawn alone leaves the window as a full redraw would.
TEST(CopyFitted, AnAreaAloneGivesTheSamePixelsAsTheWholeFrame) {
  constexpr int kW = 40, kH = 24;
  constexpr TPixel kUntouched = 0x12345678;
  const TBitmap Frame = Numbered(kW, kH);
  const TRect Whole{0, 0, kW, kH};
  // The four windows take in each way of fitting: the first two shrink the frame, 90 x 51 shows
  // blocks of 2, and 60 x 37 enlarges it 1.5 times.
  for (const auto& [WindowW, WindowH] :
       {std::pair{29, 20}, std::pair{30, 17}, std::pair{90, 51}, std::pair{60, 37}}) {
    const TFit Fit = platform::FitFrame(kW, kH, WindowW, WindowH);
    const int Pitch = WindowW * int(sizeof(TPixel));
    std::vector<TPixel> Full(size_t(WindowW * WindowH), kUntouched);
    platform::CopyFitted(Frame, Whole, Fit, Full.data(), Pitch);
    // One pixel in each of two opposite corners, where a smoothing copy runs out of neighbours,
    // and a block in the middle.
    for (const TRect Area : {TRect{0, 0, 1, 1}, TRect{13, 5, 22, 11}, TRect{39, 23, 40, 24}}) {
      std::vector<TPixel> Part(Full.size(), kUntouched);
      platform::CopyFitted(Frame, Area, Fit, Part.data(), Pitch);
      const TRect Written = Fit.ToWindow(Area);
      // Differs from Frame only inside Area, in a colour no Numbered pixel of this size has.
      TBitmap Changed = Numbered(kW, kH);
      for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X) Changed.ScanLine(Y)[X] = 0xFFFFFFFF;
      std::vector<TPixel> After(Full.size(), kUntouched);
      platform::CopyFitted(Changed, Whole, Fit, After.data(), Pitch);
      for (int Y = 0; Y < WindowH; ++Y) {
        for (int X = 0; X < WindowW; ++X) {
          const size_t At = size_t(Y) * size_t(WindowW) + size_t(X);
          const bool Inside =
              X >= Written.Left && X < Written.Right && Y >= Written.Top && Y < Written.Bottom;
          ASSERT_EQ(Part[At], Inside ? Full[At] : kUntouched)
              << WindowW << "x" << WindowH << " at " << X << "," << Y;
          // Pixels inside are left unchecked in After, since they are the ones expected to change.
          // Outside, a difference would mean that ToWindow reports too small a rectangle and a
          // partial redraw would leave stale pixels.
          if (!Inside) {
            ASSERT_EQ(After[At], Full[At]) << WindowW << "x" << WindowH;
          }
        }
      }
    }
  }
}

TEST(CopyFitted, ASmoothedFrameKeepsFlatColoursAndBlendsOnlyAtTheirEdge) {
  constexpr TPixel kSky = 0xFF3C8CDC;
  constexpr TPixel kGrass = 0xFF28A028;
  TBitmap Frame(64, 36, 32);
  for (int Y = 0; Y < 36; ++Y)
    for (int X = 0; X < 64; ++X) Frame.ScanLine(Y)[X] = Y < 18 ? kSky : kGrass;
  // Shrunk to three quarters, and enlarged by 1.5: the edge at row 18 falls at 13.5 and 27.
  for (const auto& [W, H, EdgeRow] : {std::tuple{48, 27, 13}, std::tuple{96, 54, 27}}) {
    const TFit Fit = platform::FitFrame(64, 36, W, H);
    // With whole blocks nothing is blended, and the checks of the edge below would have no
    // meaning.
    ASSERT_EQ(Fit.Whole, 0) << W;
    std::vector<TPixel> Window(size_t(W * H), 0);
    platform::CopyFitted(Frame, TRect{0, 0, 64, 36}, Fit, Window.data(), W * int(sizeof(TPixel)));
    EXPECT_EQ(Window[size_t(EdgeRow - 6) * size_t(W) + 20], kSky) << W;
    EXPECT_EQ(Window[size_t(EdgeRow + 6) * size_t(W) + 20], kGrass) << W;
    // Shrunk, row 13 covers frame rows 17.33 to 18.67 and so straddles the edge. Enlarged, the
    // centre of row 27 lies at 27.5 / 1.5 = 18.33, less than half a row from it.
    const TPixel Edge = Window[size_t(EdgeRow) * size_t(W) + 20];
    EXPECT_NE(Edge, kSky) << W;
    EXPECT_NE(Edge, kGrass) << W;
    // Blending two opaque colours must leave the pixel opaque.
    EXPECT_EQ(Edge >> 24, 0xFFu) << W;
  }
}

TEST(ClearAroundFit, PaintsTheBarsAndLeavesTheFrame) {
  // The spare is 2 columns and 3 rows. Halved and rounded down, it leaves one row above the
  // picture and two below, so the bars are uneven.
  const TFit Fit = platform::FitFrame(8, 4, 10, 7);  // one block, at 1,1 .. 9,5
  std::vector<TPixel> Window(70, 0x12345678);
  platform::ClearAroundFit(Fit, 10, 7, Window.data(), 10 * int(sizeof(TPixel)));
  for (int Y = 0; Y < 7; ++Y) {
    for (int X = 0; X < 10; ++X) {
      const bool InFrame = X >= 1 && X < 9 && Y >= 1 && Y < 5;
      EXPECT_EQ(Window[size_t(Y * 10 + X)], InFrame ? 0x12345678u : 0xFF000000u) << X << "," << Y;
    }
  }
}

}  // namespace
