// Drawing a frame only where it changed: recorded canvas calls, played in pieces, the
// areas that differ between two paints, the frame recorder that a form and its engine
// draw through, and whole games whose every frame must equal the same calls played over
// a blank picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "backends/headless/Headless.h"
#include "game/uMain.h"
#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Redraw.h"

namespace {

using platform::TBitmap;
using platform::TCanvasOp;
using platform::TPixel;
using platform::TRect;

// A sheet whose pixels all differ, with some fully clear and some half-transparent.
TBitmap Sheet(int W, int H) {
  TBitmap B(W, H, 32);
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) {
      const uint32_t A = (X + Y) % 5 == 0 ? 0 : ((X * 7 + Y) % 3 == 0 ? 128 : 255);
      const uint32_t C = (uint32_t(X * 37 + Y * 11) & 0x7F) * A / 255;
      B.ScanLine(Y)[X] = A == 0 ? 0 : (A << 24 | C << 16 | (C / 2) << 8 | (127 - C / 2));
    }
  }
  return B;
}

TBitmap Frame(int W, int H) {
  TBitmap B(W, H, 32);
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) B.ScanLine(Y)[X] = 0xFF000000u | uint32_t(X * 3 + Y * 5) << 4;
  }
  return B;
}

bool SamePixels(const TBitmap& A, const TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  const size_t Bytes = size_t(A.Width()) * size_t(A.Height()) * sizeof(TPixel);
  return Bytes == 0 || std::memcmp(A.Pixels(), B.Pixels(), Bytes) == 0;
}

// Every kind of call, played once whole and once as four quarters cut across it, must
// give the same pixels as the call done directly: clipping never moves a sample.
TEST(CanvasRecording, CallsPlayedInPiecesEqualCallsDone) {
  const TBitmap Src = Sheet(40, 30);
  TBitmap Keyed = Sheet(40, 30);
  Keyed.ScanLine(3)[3] = platform::ColorToPixel(platform::clFuchsia);
  using TDraw = void (*)(platform::TCanvas&, const TBitmap&, const TBitmap&);
  const std::vector<std::pair<const char*, TDraw>> Cases = {
      {"fill",
       [](auto& C, auto&, auto&) {
         C.FillRect(TRect{5, 6, 50, 41});
       }},
      {"copy",
       [](auto& C, auto& S, auto&) {
         C.CopyRect(TRect{7, 3, 47, 33}, S, TRect{0, 0, 40, 30});
       }},
      {"stretch up",
       [](auto& C, auto& S, auto&) {
         C.StretchDraw(TRect{-3, 2, 61, 55}, S);
       }},
      {"stretch past source",
       [](auto& C, auto& S, auto&) {
         C.CopyRect(TRect{0, 0, 60, 60}, S, TRect{20, 10, 60, 50});
       }},
      {"keyed",
       [](auto& C, auto&, auto& K) {
         C.TransparentBlt(9, 9, 40, 30, K, 0, 0, 40, 30, platform::clFuchsia);
       }},
      {"blend",
       [](auto& C, auto& S, auto&) {
         platform::TBlendFunction F;
         F.SourceConstantAlpha = 180;
         F.AlphaFormat = 1;
         C.AlphaBlend(11, 13, 40, 30, S, 0, 0, 40, 30, F);
       }},
      {"blend scaled",
       [](auto& C, auto& S, auto&) {
         platform::TBlendFunction F;
         F.AlphaFormat = 1;
         C.AlphaBlend(0, 0, 64, 48, S, 0, 0, 40, 30, F);
       }},
      {"text", [](auto& C, auto&, auto&) { C.TextOut(17, 20, "FPS : 66"); }},
      {"focus",
       [](auto& C, auto&, auto&) {
         C.DrawFocusRect(TRect{3, 4, 51, 39});
       }},
  };
  for (const auto& [Name, Draw] : Cases) {
    SCOPED_TRACE(Name);
    TBitmap Direct = Frame(64, 48);
    Direct.Canvas().BrushColor = 0x3366CC;
    Direct.Canvas().FontColor = 0xFFFFFF;
    Draw(Direct.Canvas(), Src, Keyed);

    TBitmap Recorder = Frame(64, 48);
    Recorder.Canvas().BrushColor = 0x3366CC;
    Recorder.Canvas().FontColor = 0xFFFFFF;
    std::vector<TCanvasOp> Ops;
    Recorder.Canvas().BeginRecording(&Ops);
    Draw(Recorder.Canvas(), Src, Keyed);
    Recorder.Canvas().EndRecording();
    ASSERT_EQ(Ops.size(), 1u);
    EXPECT_TRUE(SamePixels(Recorder, Frame(64, 48))) << "recording drew";

    TBitmap Pieces = Frame(64, 48);
    for (const TRect Quarter :
         {TRect{0, 0, 29, 21}, TRect{29, 0, 64, 21}, TRect{0, 21, 29, 48}, TRect{29, 21, 64, 48}}) {
      Pieces.Canvas().Play(Ops[0], Quarter);
    }
    EXPECT_TRUE(SamePixels(Pieces, Direct));
    EXPECT_EQ(Pieces.Canvas().BrushColor, platform::clWhite) << "playing keeps the canvas's brush";
  }
}

TEST(CanvasRecording, OpsNameThePictureStateTheyRead) {
  TBitmap Src = Sheet(8, 8);
  TBitmap Target(32, 32, 32);
  std::vector<TCanvasOp> Ops;
  Target.Canvas().BeginRecording(&Ops);
  Target.Canvas().CopyRect(TRect{0, 0, 8, 8}, Src, TRect{0, 0, 8, 8});
  Target.Canvas().CopyRect(TRect{0, 0, 8, 8}, Src, TRect{0, 0, 8, 8});
  Src.ScanLine(2)[2] = 0;  // a writable access: a new state of the picture
  Target.Canvas().CopyRect(TRect{0, 0, 8, 8}, Src, TRect{0, 0, 8, 8});
  const TBitmap Copy(Src);  // same pixels, another picture
  Target.Canvas().CopyRect(TRect{0, 0, 8, 8}, Copy, TRect{0, 0, 8, 8});
  Target.Canvas().EndRecording();
  ASSERT_EQ(Ops.size(), 4u);
  EXPECT_TRUE(Ops[0].SameAs(Ops[1]));
  EXPECT_EQ(Ops[0].Hash(), Ops[1].Hash());
  EXPECT_FALSE(Ops[1].SameAs(Ops[2]));
  EXPECT_FALSE(Ops[2].SameAs(Ops[3]));
  EXPECT_TRUE(Ops[0].Covers);
}

// A sprite's cell is mostly left out around what it shows: the call's bounds hold only the
// pixels it draws, follow the picture when it is rewritten, and a cell showing nothing
// records no call at all.
TEST(CanvasRecording, BoundsHoldOnlyWhatKeyedAndBlendedCallsDraw) {
  const TPixel Key = platform::ColorToPixel(platform::clFuchsia);
  struct TCase {
    const char* Name;
    TPixel Clear;  // a pixel the call leaves out
    void (*Draw)(platform::TCanvas&, const TBitmap&);
  };
  const TCase Cases[] = {{"keyed", Key,
                          [](platform::TCanvas& C, const TBitmap& S) {
                            C.TransparentBlt(10, 20, 16, 12, S, 16, 0, 16, 12, platform::clFuchsia);
                          }},
                         {"blend", 0, [](platform::TCanvas& C, const TBitmap& S) {
                            platform::TBlendFunction F;
                            F.AlphaFormat = 1;
                            C.AlphaBlend(10, 20, 16, 12, S, 16, 0, 16, 12, F);
                          }}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TBitmap Cells(32, 12, 32);  // two cells of 16 x 12; the second is drawn
    for (int Y = 0; Y < 12; ++Y) std::fill_n(Cells.ScanLine(Y), 32, Case.Clear);
    Cells.ScanLine(3)[16 + 4] = 0xFF112233u;
    Cells.ScanLine(7)[16 + 9] = 0xFF445566u;
    Cells.ScanLine(5)[2] = 0xFF778899u;  // in the other cell: not this call's
    TBitmap Target = Frame(64, 48);
    std::vector<TCanvasOp> Ops;
    auto Record = [&] {
      Ops.clear();
      Target.Canvas().BeginRecording(&Ops);
      Case.Draw(Target.Canvas(), Cells);
      Target.Canvas().EndRecording();
    };
    Record();
    ASSERT_EQ(Ops.size(), 1u);
    EXPECT_EQ(Ops[0].Bounds, (TRect{14, 23, 20, 28}));

    Cells.ScanLine(11)[16 + 15] = 0xFF000001u;
    Record();
    ASSERT_EQ(Ops.size(), 1u);
    EXPECT_EQ(Ops[0].Bounds, (TRect{14, 23, 26, 32}));

    for (int Y = 0; Y < 12; ++Y) std::fill_n(Cells.ScanLine(Y) + 16, 16, Case.Clear);
    Record();
    EXPECT_TRUE(Ops.empty());
  }
}

// ---------------------------------------------------------------------------
// Changed areas

TCanvasOp Op(int Tag, TRect Bounds) {
  TCanvasOp O;
  O.Kind = TCanvasOp::okFill;
  O.Color = platform::TColor(Tag);
  O.Dest = Bounds;
  O.Bounds = Bounds;
  return O;
}

TEST(ChangedAreas, FollowTheCallsThatDiffer) {
  const TCanvasOp Back = Op(1, {0, 0, 100, 100});
  const TCanvasOp A = Op(2, {10, 10, 20, 20});
  const TCanvasOp AMoved = Op(2, {12, 10, 22, 20});
  const TCanvasOp B = Op(3, {60, 60, 70, 70});
  const TCanvasOp C = Op(4, {80, 10, 90, 20});
  struct TCase {
    const char* Name;
    std::vector<TCanvasOp> Old, New;
    std::vector<TRect> Expected;
  };
  const std::vector<TCase> Cases = {
      {"same calls", {Back, A, B}, {Back, A, B}, {}},
      {"moved: where it was and where it is", {Back, A, B}, {Back, AMoved, B}, {{10, 10, 22, 20}}},
      {"added", {Back, A}, {Back, A, C}, {{80, 10, 90, 20}}},
      {"removed", {Back, A, C}, {Back, C}, {{10, 10, 20, 20}}},
      {"added in the middle", {Back, A, B}, {Back, A, C, B}, {{80, 10, 90, 20}}},
      {"order swapped: the one drawn anew", {Back, A, B}, {Back, B, A}, {{10, 10, 20, 20}}},
      {"background changed", {Back, A}, {Op(9, {0, 0, 100, 100}), A}, {{0, 0, 100, 100}}},
      {"from nothing", {}, {A, C}, {{10, 10, 20, 20}, {80, 10, 90, 20}}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::vector<TRect> Areas = platform::ChangedAreas(Case.Old, Case.New);
    auto ByPlace = [](const TRect& L, const TRect& R) {
      return std::tie(L.Left, L.Top) < std::tie(R.Left, R.Top);
    };
    std::sort(Areas.begin(), Areas.end(), ByPlace);
    EXPECT_EQ(Areas, Case.Expected);
  }
}

TEST(ChangedAreas, MergeOverlappingAndTouchingRectangles) {
  std::vector<TRect> Rects = {{0, 0, 10, 10}, {50, 50, 60, 60}, {10, 0, 20, 5},
                              {15, 3, 30, 8}, {0, 0, 0, 0},     {100, 0, 101, 1}};
  platform::MergeRects(Rects);
  std::sort(Rects.begin(), Rects.end(),
            [](const TRect& L, const TRect& R) { return L.Left < R.Left; });
  EXPECT_EQ(Rects, (std::vector<TRect>{{0, 0, 30, 10}, {50, 50, 60, 60}, {100, 0, 101, 1}}));
}

// A screen sends the changed areas it can show, or the whole frame once it lost its picture.
TEST(ChangedAreas, AreasToShowAreClippedToTheFrameOrTheWholeFrame) {
  const std::vector<TRect> Changed = {
      {-5, -5, 10, 10}, {630, 470, 700, 500}, {700, 0, 710, 10}, {20, 20, 20, 30}, {5, 5, 6, 6}};
  EXPECT_EQ(platform::AreasToShow(Changed, 640, 480, false),
            (std::vector<TRect>{{0, 0, 10, 10}, {630, 470, 640, 480}, {5, 5, 6, 6}}));
  EXPECT_EQ(platform::AreasToShow(Changed, 640, 480, true), (std::vector<TRect>{{0, 0, 640, 480}}));
  EXPECT_TRUE(platform::AreasToShow({}, 640, 480, false).empty());
}

// ---------------------------------------------------------------------------
// The frame recorder

// A form whose paint is a grey field under one square at SquareX, or, without the field,
// the square alone on the form's colour. It keeps its canvas, as the engine does: taking
// it again counts as a change of the frame.
struct TSquareForm : platform::TForm {
  bool Field = true;
  int SquareX = 10;
  bool Throw = false;
  platform::TCanvas& C = Canvas();
  void FormPaint() override {
    if (Field) {
      C.BrushColor = 0x808080;
      C.FillRect(ClientRect());
    }
    C.BrushColor = 0x0000FF;
    C.FillRect(TRect{SquareX, 20, SquareX + 8, 28});
    if (Throw) throw std::runtime_error("a sprite that cannot draw");
  }
};

// What a paint of Form gives on a fresh frame of its size.
TBitmap FreshPaint(bool Field, int SquareX) {
  TSquareForm Fresh;
  Fresh.SetWidth(64);
  Fresh.SetHeight(48);
  Fresh.Field = Field;
  Fresh.SquareX = SquareX;
  Fresh.PaintFrame();
  return Fresh.Frame();
}

// The form's erase and its paint's calls are one frame: the second paint draws only
// where the square moved, whether the paint covers the form (the erase is then dropped)
// or leaves the rest to the form's colour; and the pixels are those of a fresh paint.
TEST(FrameRecorder, AFormPaintDrawsOnlyWhatMoved) {
  for (const bool Field : {true, false}) {
    SCOPED_TRACE(Field ? "field" : "form colour");
    TSquareForm Form;
    Form.SetWidth(64);
    Form.SetHeight(48);
    Form.Field = Field;
    Form.PaintFrame();
    EXPECT_EQ(Form.PaintedAreas(), std::vector<TRect>{Form.ClientRect()});
    Form.SquareX = 30;
    Form.PaintFrame();
    EXPECT_EQ(Form.PaintedAreas(), (std::vector<TRect>{{10, 20, 18, 28}, {30, 20, 38, 28}}));
    EXPECT_TRUE(SamePixels(Form.Frame(), FreshPaint(Field, 30)));
    Form.PaintFrame();
    EXPECT_TRUE(Form.PaintedAreas().empty()) << "nothing changed";
  }
}

// A call that covers the whole target leaves nothing of the calls before it: they are
// not kept, and a frame that differs from the last one only there draws nothing.
TEST(FrameRecorder, ACallCoveringTheTargetDropsTheCallsBeforeIt) {
  TBitmap Target(32, 32, 32);
  platform::TCanvas& C = Target.Canvas();
  platform::TFrameRecorder& Recorder = C.Recorder();
  for (const TRect Before : {TRect{1, 1, 5, 5}, TRect{9, 9, 20, 20}}) {
    platform::TFrameRecorder::TFrame Frame = Recorder.Begin();
    C.FillRect(Before);
    C.FillRect(TRect{0, 0, 32, 32});
    C.FillRect(TRect{3, 3, 6, 6});
    Frame.Finish();
    EXPECT_EQ(Recorder.LastCalls().size(), 2u);
  }
  EXPECT_TRUE(Recorder.Painted().empty());
}

// Frames nest: the engine's frame inside the form's draws nothing at its own end, and a
// frame left by an exception draws nothing at all, leaving the target as it was.
TEST(FrameRecorder, OnlyTheOutermostFinishedFrameDraws) {
  TBitmap Target(16, 16, 32);
  platform::TCanvas& C = Target.Canvas();
  platform::TFrameRecorder& Recorder = C.Recorder();
  {
    platform::TFrameRecorder::TFrame Outer = Recorder.Begin();
    platform::TFrameRecorder::TFrame Inner = Recorder.Begin();
    C.FillRect(TRect{0, 0, 16, 16});
    Inner.Finish();
    EXPECT_EQ(Target.Pixel(3, 3), 0u) << "the inner frame drew";
    Outer.Finish();
  }
  const TPixel White = platform::ColorToPixel(platform::clWhite, 255);
  EXPECT_EQ(Target.Pixel(3, 3), White);

  TSquareForm Form;
  Form.SetWidth(64);
  Form.SetHeight(48);
  Form.PaintFrame();
  Form.Throw = true;
  Form.SquareX = 30;
  EXPECT_THROW(Form.PaintFrame(), std::runtime_error);
  EXPECT_TRUE(Form.PaintedAreas().empty());
  EXPECT_TRUE(SamePixels(Form.Frame(), FreshPaint(true, 10)));
  Form.Throw = false;
  Form.PaintFrame();
  EXPECT_TRUE(SamePixels(Form.Frame(), FreshPaint(true, 30)));
}

// ---------------------------------------------------------------------------
// Moved sprites

// A picture stretched to Times its height: each row repeated, as in the game's art.
TBitmap RowsRepeated(const TBitmap& B, int Times) {
  TBitmap Out(B.Width(), B.Height() * Times, 32);
  for (int Y = 0; Y < Out.Height(); ++Y) {
    std::copy_n(B.ScanLine(Y / Times), B.Width(), Out.ScanLine(Y));
  }
  return Out;
}

// A backdrop and one sprite drawn through the target's frame recorder.
struct TSpriteFrame {
  TBitmap Target{64, 48, 32};
  platform::TCanvas& C = Target.Canvas();  // kept: taking it again counts as a change
  TBitmap Backdrop = Frame(64, 48);
  TBitmap Sprite;
  bool Keyed = false;

  void Draw(int X, int Y) {
    platform::TFrameRecorder::TFrame F = C.Recorder().Begin();
    C.CopyRect(TRect{0, 0, 64, 48}, Backdrop, TRect{0, 0, 64, 48});
    DrawSprite(C, X, Y);
    F.Finish();
  }
  void DrawSprite(platform::TCanvas& On, int X, int Y) const {
    const int W = Sprite.Width();
    const int H = Sprite.Height();
    if (Keyed) {
      On.TransparentBlt(X, Y, W, H, Sprite, 0, 0, W, H, platform::clFuchsia);
      return;
    }
    platform::TBlendFunction F;
    F.SourceConstantAlpha = 200;
    F.AlphaFormat = 1;
    On.AlphaBlend(X, Y, W, H, Sprite, 0, 0, W, H, F);
  }
  // The same calls drawn on a fresh picture.
  TBitmap Fresh(int X, int Y) const {
    TBitmap B = Backdrop;
    DrawSprite(B.Canvas(), X, Y);
    return B;
  }
};

int64_t PixelsIn(const std::vector<TRect>& Rects) {
  int64_t N = 0;
  for (const TRect& R : Rects) N += int64_t(R.Width()) * R.Height();
  return N;
}

// A sprite that moved draws again only where its picture differs from itself shifted, and
// the frame is the one a full redraw gives: for every small step, keyed or blended, in the
// middle of the target or cut by its edges, and for pictures that do not repeat at all.
TEST(MovedSprite, RedrawsOnlyWhereItsPictureChangesAndEqualsAFullRedraw) {
  const TPixel Key = platform::ColorToPixel(platform::clFuchsia);
  TBitmap KeyedArt = Sheet(14, 9);
  for (int Y = 0; Y < 9; ++Y) {
    for (int X = 0; X < 14; ++X) {
      TPixel& P = KeyedArt.ScanLine(Y)[X];
      if (P == 0) P = Key;
    }
  }
  const struct {
    const char* Name;
    TBitmap Sprite;
    bool Keyed;
  } Pictures[] = {{"blended, rows twice", RowsRepeated(Sheet(14, 9), 2), false},
                  {"keyed, rows twice", RowsRepeated(KeyedArt, 2), true},
                  {"blended, every pixel its own", Sheet(14, 18), false}};
  for (const auto& Picture : Pictures) {
    for (const auto& [X, Y] : {std::pair{20, 15}, std::pair{-5, 2}, std::pair{55, 37}}) {
      for (int DY = -3; DY <= 3; ++DY) {
        for (int DX = -3; DX <= 3; ++DX) {
          SCOPED_TRACE(::testing::Message()
                       << Picture.Name << " from " << X << "," << Y << " by " << DX << "," << DY);
          TSpriteFrame F;
          F.Sprite = Picture.Sprite;
          F.Keyed = Picture.Keyed;
          F.Draw(X, Y);
          F.Draw(X + DX, Y + DY);
          ASSERT_TRUE(SamePixels(F.Target, F.Fresh(X + DX, Y + DY)));
          const platform::TFrameRecorder& R = F.C.Recorder();
          EXPECT_LE(PixelsIn(R.Drawn()), PixelsIn(R.Painted()));
          EXPECT_LT(PixelsIn(R.Painted()), 64 * 48) << "drawn in part";
        }
      }
    }
  }
}

TEST(MovedSprite, ASwingOfOnePixelDrawsAFractionOfItsBounds) {
  TSpriteFrame F;
  F.Sprite = RowsRepeated(Sheet(14, 4), 6);
  F.Draw(20, 15);
  for (const int Y : {16, 17, 16, 15}) {
    F.Draw(20, Y);
    const platform::TFrameRecorder& R = F.C.Recorder();
    EXPECT_LT(2 * PixelsIn(R.Drawn()), PixelsIn(R.Painted()));
    EXPECT_TRUE(SamePixels(F.Target, F.Fresh(20, Y)));
  }
}

// ---------------------------------------------------------------------------
// Whole games

// The recorder of the game's frame, which the form and its engine draw through.
platform::TFrameRecorder& ScreenRecorder() {
  return wv::SpriteEngine->Canvas->Recorder();
}

// Plays the frame's recorded calls over a blank picture: what a full redraw would show.
const TBitmap& FullRedraw(const TBitmap& Screen) {
  static TBitmap Fresh;
  Fresh.SetSize(Screen.Width(), Screen.Height());
  const TRect Whole{0, 0, Screen.Width(), Screen.Height()};
  for (const TCanvasOp& Call : ScreenRecorder().LastCalls()) {
    TRect Part;
    if (platform::IntersectRect(Part, Call.Bounds, Whole)) Fresh.Canvas().Play(Call, Part);
  }
  return Fresh;
}

class RedrawGameTest : public ::testing::TestWithParam<std::pair<int, int>> {};

// Random play with outlines and the frame rate toggled now and then: after every tick
// the screen must equal the full redraw, and most paints must have drawn only a part.
TEST_P(RedrawGameTest, EveryFrameEqualsAFullRedraw) {
  if (!std::filesystem::exists("MEDIA/GFX")) GTEST_SKIP() << "needs the generated MEDIA";
  const auto [W, H] = GetParam();
  platform::THeadlessApp App(W, H);
  wv::RandSeed = 7;
  App.CreateForm(wv::DuckForm);
  ASSERT_NE(wv::DuckForm, nullptr);
  std::mt19937 Rng(99);
  auto Uniform = [&Rng](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
  int Partial = 0;
  int64_t Drawn = 0;
  constexpr int kTicks = 2500;
  for (int Tick = 0; Tick < kTicks; ++Tick) {
    if (Tick % 700 == 5)
      App.MouseDown(Tick % 1400 == 5 ? platform::TShiftState{.Left = true}
                                     : platform::TShiftState{.Right = true});
    if (Uniform(0, 3) == 0) App.MouseMove(Uniform(0, W - 1), Uniform(0, H - 1));
    if (Uniform(0, 12) == 0) App.MouseDown(platform::TShiftState{.Left = true});
    if (Uniform(0, 400) == 0) App.KeyDown(platform::VK_F3);   // outlines
    if (Uniform(0, 400) == 0) App.KeyDown(platform::VK_F2);   // frame rate
    if (Tick % 700 == 650) App.KeyDown(platform::VK_ESCAPE);  // back to the menu
    App.Tick();
    ASSERT_FALSE(App.Closed());
    ASSERT_TRUE(SamePixels(App.Screen(), FullRedraw(App.Screen()))) << "tick " << Tick;
    const std::vector<TRect>& Redrawn = wv::DuckForm->PaintedAreas();
    const bool Whole = Redrawn.size() == 1 && Redrawn[0] == TRect{0, 0, W, H};
    Partial += Whole ? 0 : 1;
    for (const TRect& R : Redrawn) Drawn += int64_t(R.Width()) * R.Height();
  }
  EXPECT_GT(Partial, kTicks * 3 / 4);
  EXPECT_LT(double(Drawn) / (double(W) * H * kTicks), 0.25) << "share of the pixels drawn";
  EXPECT_TRUE(App.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, RedrawGameTest,
                         ::testing::Values(std::pair{640, 480}, std::pair{1024, 768}),
                         [](const auto& Info) {
                           return std::to_string(Info.param.first) + "x" +
                                  std::to_string(Info.param.second);
                         });

// The form, or anything else, drawing on the frame between two paints makes the next
// paint a full one.
TEST(RedrawEngine, AFrameTouchedBetweenPaintsIsDrawnWhole) {
  if (!std::filesystem::exists("MEDIA/GFX")) GTEST_SKIP() << "needs the generated MEDIA";
  platform::THeadlessApp App(640, 480);
  App.CreateForm(wv::DuckForm);
  App.MouseDown(platform::TShiftState{.Left = true});
  App.Tick(30);
  const std::vector<TRect> Whole{{0, 0, 640, 480}};
  ASSERT_NE(wv::DuckForm->PaintedAreas(), Whole) << "the playfield redraws in part";
  wv::DuckForm->Frame().Canvas().FillRect(TRect{100, 100, 300, 200});
  App.Paint();
  EXPECT_EQ(wv::DuckForm->PaintedAreas(), Whole);
  EXPECT_TRUE(SamePixels(App.Screen(), FullRedraw(App.Screen())));
  wv::SpriteEngine->Invalidate();
  App.Paint();
  EXPECT_EQ(wv::DuckForm->PaintedAreas(), Whole);
}

}  // namespace
