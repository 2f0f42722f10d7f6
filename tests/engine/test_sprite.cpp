// The sprite base class: frame grid, animation, motion, edge test, overlap, the image
// loading rule, and the sound stream that every sprite owns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestMedia.h"
#include "backends/headless/Headless.h"
#include "engine/uBass.h"
#include "engine/uSprite.h"
#include "engine/uStream.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/Sound.h"
#include "platform/image/ImageCache.h"
#include "platform/image/Images.h"

namespace {

using platform::TBitmap;
using platform::TRect;
using wv::TSprite;

// A 24-bit sheet of the given size, every pixel white.
TBitmap WhiteSheet(int W, int H) {
  // The local bitmap is filled before it is returned, so a test never sees uninitialised pixels.
  // The tests that use it care about the size alone, from which the sprite derives its columns and
  // rows.
  TBitmap B(W, H, 24);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) B.ScanLine(Y)[X] = platform::ColorToPixel(platform::clWhite);
  return B;
}

// ---------------------------------------------------------------------------
// Frame grid

struct TFrameCase {
  int Index;
  int Column;
  int Row;
};

// The 34 by 19 sheet holds 3 whole columns and 2 whole rows. The row is the index divided by the
// columns, but it goes no further than Rows + 1, and the column takes what is left. Index 20 would
// be row 6, is held at row 3 and so gets column 20 - 3 * 3 = 11. Negative indexes stay in row 0
// with a negative column.
TEST(SpriteFrame, ThreeByTwoGridPlacesEveryIndex) {
  constexpr int FW = 10;
  constexpr int FH = 8;
  TSprite S(WhiteSheet(3 * FW + 4, 2 * FH + 3), FW, FH);  // the odd strips are no frames
  ASSERT_EQ(S.Columns, 3);
  ASSERT_EQ(S.Rows, 2);
  const TFrameCase Cases[] = {{0, 0, 0}, {2, 2, 0}, {3, 0, 1},   {4, 1, 1},   {5, 2, 1},  {6, 0, 2},
                              {8, 2, 2}, {9, 0, 3}, {20, 11, 3}, {-1, -1, 0}, {-7, -7, 0}};
  for (const TFrameCase& C : Cases) {
    S.SetFrame(C.Index);
    // The index is stored as given, even when its rectangle lies outside the sheet; the grid does
    // not clamp or wrap it.
    EXPECT_EQ(S.Frame, C.Index);
    EXPECT_EQ(S.SourceRect, (TRect{C.Column * FW, C.Row * FH, C.Column * FW + FW, C.Row * FH + FH}))
        << "index " << C.Index;
  }
}

// With 0 columns there is nothing to divide by, so the row goes straight to Rows + 1 and the
// column equals the index. The narrow sheet has 2 rows, hence row 3 and a top of 3 * 8 = 24; the
// empty one has 0 rows, hence row 1 and a top of 8.
TEST(SpriteFrame, WithoutColumnsEveryIndexLandsBelowTheSheet) {
  TSprite Narrow(WhiteSheet(5, 16), 10, 8);  // narrower than one frame: 0 columns, 2 rows
  ASSERT_EQ(Narrow.Columns, 0);
  ASSERT_EQ(Narrow.Rows, 2);
  TSprite Empty(TBitmap(), 10, 8);
  ASSERT_EQ(Empty.Columns, 0);
  ASSERT_EQ(Empty.Rows, 0);
  for (int Index : {0, 1, 7}) {
    Narrow.SetFrame(Index);
    EXPECT_EQ(Narrow.SourceRect, (TRect{Index * 10, 24, Index * 10 + 10, 32})) << Index;
    Empty.SetFrame(Index);
    EXPECT_EQ(Empty.SourceRect, (TRect{Index * 10, 8, Index * 10 + 10, 16})) << Index;
  }
}

TEST(SpriteFrame, SheetReselectsTheCurrentFrame) {
  TSprite S(WhiteSheet(40, 8), 10, 8);
  EXPECT_EQ(S.Frame, 0);
  EXPECT_EQ(S.SourceRect, (TRect{0, 0, 10, 8}));
  S.SetFrame(5);
  // The frame number survives the change of sheet, but its rectangle must be worked out again for
  // the new grid. Frame 5 on 2 columns is row 2, column 1, so its corner is at 10, 16. A rectangle
  // left over from the 4-column sheet would fail here.
  S.SetSheet(WhiteSheet(20, 24));  // 2 columns, 3 rows
  EXPECT_EQ(S.Columns, 2);
  EXPECT_EQ(S.Rows, 3);
  EXPECT_EQ(S.SourceRect, (TRect{10, 16, 20, 24}));
}

// ---------------------------------------------------------------------------
// Animation, counted in paints

// A sprite with a canvas of its own, so that Draw animates as it does in the engine.
struct TPaintedSprite {
  // Declared before Sprite, so it is destroyed after it: the sprite holds a pointer to this
  // bitmap's canvas.
  TBitmap Screen{16, 16, 32};
  TSprite Sprite{WhiteSheet(80, 16), 16, 16};  // frames past 4 lie outside the sheet
  TPaintedSprite() { Sprite.SetCanvas(&Screen.Canvas()); }
  // The frame is read after Draw, so each entry shows the state the paint left behind. The
  // starting frame is not in the list and has to be checked separately.
  std::vector<int> Paint(int Count) {
    std::vector<int> Frames;
    for (int I = 0; I < Count; ++I) {
      Sprite.Draw();
      Frames.push_back(Sprite.Frame);
    }
    return Frames;
  }
};

struct TAnimCase {
  const char* Name;
  int First, Last, Step, Delay;
  bool PingPong;
  // Its length also sets how many paints the test makes.
  std::vector<int> Frames;  // the frame after each paint
};

// The expected lists fit a counter that gains Step at each paint and, on reaching Delay, moves the
// frame on by one and returns to 0. With step 2 and delay 3 it runs 2, 4 (advance), 2, 4
// (advance). Step therefore sets the pace and not the stride, and a step of 0 or less never
// reaches the delay.
TEST(SpriteAnimation, FramesShownOnSuccessivePaints) {
  const TAnimCase Cases[] = {
      {"wraps after the last",
       0,
       14,
       1,
       1,
       false,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 1}},
      {"ping-pong turns at both ends", 12, 14, 1, 1, true, {13, 14, 13, 12, 13, 14, 13}},
      {"step 0 never changes", 3, 9, 0, 1, false, {3, 3, 3, 3, 3}},
      {"negative step never changes", 3, 9, -1, 0, false, {3, 3, 3}},
      {"delay 5: first frame D-1 paints, then 5 each",
       0,
       2,
       1,
       5,
       false,
       {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 0}},
      {"delay at or below the step advances on every paint", 4, 6, 2, 2, false, {5, 6, 4, 5}},
      {"step 2 delay 3 advances every second paint", 0, 3, 2, 3, false, {0, 1, 1, 2, 2, 3}},
  };
  for (const TAnimCase& C : Cases) {
    TPaintedSprite P;
    P.Sprite.SetAnimation(C.First, C.Last, C.Step, C.Delay, C.PingPong);
    // SetAnimation selects the first frame at once, before anything is painted.
    EXPECT_EQ(P.Sprite.Frame, C.First) << C.Name;
    EXPECT_EQ(P.Paint(int(C.Frames.size())), C.Frames) << C.Name;
  }
}

// Direction and counter are state left by the previous animation. If they were carried over, the
// new one could start backwards or advance too early. With delay 3 the frame must change on the
// third paint, which gives 0, 0, 1, 1.
TEST(SpriteAnimation, NewAnimationRestartsCounterAndDirection) {
  TPaintedSprite P;
  P.Sprite.SetAnimation(12, 14, 1, 1, true);
  P.Paint(3);  // 13, 14, 13: going back
  ASSERT_FALSE(P.Sprite.Forward);
  P.Sprite.SetAnimation(0, 2, 1, 3, true);
  EXPECT_TRUE(P.Sprite.Forward);
  EXPECT_EQ(P.Sprite.AnimCounter, 0);
  EXPECT_EQ(P.Paint(4), (std::vector<int>{0, 0, 1, 1}));
}

TEST(SpriteAnimation, HiddenOrCanvasLessSpriteKeepsFrameAndCounter) {
  TPaintedSprite P;
  P.Sprite.SetAnimation(0, 14, 1, 5, false);
  P.Paint(3);
  ASSERT_EQ(P.Sprite.AnimCounter, 3);
  P.Sprite.Hide();
  // The count is far above the delay of 5, so a hidden sprite that still counted would certainly
  // have changed its frame.
  P.Paint(20);
  EXPECT_EQ(P.Sprite.Frame, 0);
  EXPECT_EQ(P.Sprite.AnimCounter, 3);
  P.Sprite.Show();
  // Counting resumes from 3: the first paint makes it 4 and keeps frame 0, the second reaches 5
  // and shows frame 1.
  EXPECT_EQ(P.Paint(2), (std::vector<int>{0, 1}));

  TSprite Loose(WhiteSheet(80, 16), 16, 16);  // never given a canvas
  Loose.SetAnimation(0, 14, 1, 1, false);
  for (int I = 0; I < 5; ++I) Loose.Draw();
  EXPECT_EQ(Loose.Frame, 0);
  EXPECT_EQ(Loose.AnimCounter, 0);
}

// ---------------------------------------------------------------------------
// Creation, position, motion

TEST(SpriteState, FreshSpriteDefaults) {
  TSprite S(WhiteSheet(64, 64), 32, 32);
  EXPECT_EQ(S.Id, -1);
  EXPECT_EQ(S.Z, -1);
  // The rectangle is empty even though the frame size is already known; it takes its width and
  // height only from SetPosition.
  EXPECT_EQ(S.DestRect, (TRect{0, 0, 0, 0}));  // never positioned
  EXPECT_EQ(S.Edge, wv::edInside);
  EXPECT_TRUE(S.Visible);
  EXPECT_FALSE(S.Dead);
  EXPECT_FALSE(S.HasCanvas);
  EXPECT_FALSE(S.UseAlpha);
  EXPECT_EQ(S.Blend.SourceConstantAlpha, 255);
  EXPECT_EQ(S.Blend.AlphaFormat, 0);
  ASSERT_NE(S.Sound, nullptr);
  // The stream object exists from the start, but handle 0 means that nothing has been loaded into
  // it.
  EXPECT_EQ(S.Sound->Handle, 0u);

  TSprite Other(WhiteSheet(64, 64), 32, 32);
  // Placed at the origin, so that the empty rectangle of the fresh sprite lies on its corner. The
  // overlap test has to turn this down from both sides.
  Other.SetPosition(0, 0);
  EXPECT_FALSE(S.CollidesWith(Other));  // an empty rectangle overlaps nothing
  EXPECT_FALSE(Other.CollidesWith(S));
  S.SetPosition(wv::TPoint{3, 4});
  EXPECT_EQ(S.DestRect, (TRect{3, 4, 35, 36}));
}

struct TMotionCase {
  float Speed;
  float Degrees;
  int DX, DY;
};

// DX is Speed times the cosine and DY Speed times the sine of the heading, each rounded by itself.
// Exact halves go to the even number: 3.5 gives 4, 2.5 gives 2 and 7.5 gives 8. For 10 at 30
// degrees the cosine part is 8.66, so DX is 9. A heading of 90 degrees gives a positive DY.
TEST(SpriteMotion, StepIsRoundedHalfToEven) {
  const TMotionCase Cases[] = {
      {5, 90, 0, 5},   {5, -45, 4, -4}, {3.5f, 0, 4, 0}, {2.5f, 0, 2, 0}, {-2.5f, 0, -2, 0},
      {7.5f, 0, 8, 0}, {5, 180, -5, 0}, {10, 30, 9, 5},  {0, 45, 0, 0},
  };
  for (const TMotionCase& C : Cases) {
    TSprite S;
    // Selector 0 sets the speed and selector 1 the heading in degrees.
    S.SetMotion(0, C.Speed);
    S.SetMotion(1, C.Degrees);
    EXPECT_EQ(S.DX, C.DX) << C.Speed << " at " << C.Degrees;
    EXPECT_EQ(S.DY, C.DY) << C.Speed << " at " << C.Degrees;
  }
}

TEST(SpriteMotion, SpeedAndHeadingAreKeptApart) {
  TSprite S;
  S.SetMotion(1, 90);
  EXPECT_EQ(S.DX, 0);
  EXPECT_EQ(S.DY, 0);  // no speed yet
  S.SetMotion(0, 5);
  EXPECT_EQ(S.DY, 5);
  // The heading is passed in degrees but stored in radians, so code that writes Angle directly
  // must use radians.
  EXPECT_FLOAT_EQ(S.Angle, float(M_PI / 2));
  S.SetMotion(0, -3);  // a new speed keeps the heading
  EXPECT_EQ(S.DY, -3);

  S.Speed = 4;  // written directly: only an update shows it
  S.Angle = 0;
  EXPECT_EQ(S.DY, -3);
  // A selector other than 0 and 1 ignores its value, here 123, but still recomputes the step from
  // the stored speed and angle. That is how the direct writes above take effect.
  S.SetMotion(2, 123);
  EXPECT_FLOAT_EQ(S.Speed, 4);
  EXPECT_FLOAT_EQ(S.Angle, 0);
  EXPECT_EQ(S.DX, 4);
  EXPECT_EQ(S.DY, 0);
}

// Records the edge tests that Move makes through the virtual slot.
class TEdgeCounter : public TSprite {
 public:
  using TSprite::TSprite;
  void ComputeEdge() override {
    ++EdgeTests;
    // X is noted before the base class runs, which shows whether Move had already stepped when it
    // asked for the edge.
    SeenX = X;
    TSprite::ComputeEdge();
  }
  int EdgeTests = 0;
  int SeenX = 0;
};

// The step must come first. From 730 the sprite moves to 737, and its right side at 737 + 64 = 801
// passes the bound of 800. Testing before the step would still report it as inside, one move too
// late.
TEST(SpriteMotion, MoveStepsThenTestsTheEdge) {
  TEdgeCounter S(WhiteSheet(64, 64), 64, 64);
  S.SetBounds(TRect{0, 0, 800, 600});
  S.SetPosition(730, 10);
  S.SetMotion(0, 7);
  S.Move();
  EXPECT_EQ(S.EdgeTests, 1);
  EXPECT_EQ(S.SeenX, 737);
  EXPECT_EQ(S.DestRect, (TRect{737, 10, 801, 74}));
  EXPECT_EQ(S.Edge, wv::edRight);
}

struct TEdgeCase {
  int X, Y;
  uint8_t Edge;
};

// Touching a bound is still inside: 736 + 64 = 800 and 536 + 64 = 600 both pass, and one pixel
// more does not. When several sides are crossed, the first in the order wins, so 900, 700 is right
// and not bottom, and -5, -5 is left and not top.
TEST(SpriteEdge, FirstSideInOrderRightLeftBottomTop) {
  const TEdgeCase Cases[] = {
      {736, 536, wv::edInside}, {737, 0, wv::edRight},  {-1, 0, wv::edLeft},
      {900, 700, wv::edRight},  {0, 537, wv::edBottom}, {0, -1, wv::edTop},
      {-1, 700, wv::edLeft},    {-5, -5, wv::edLeft},   {10, 900, wv::edBottom},
      {0, 0, wv::edInside},
  };
  for (const TEdgeCase& C : Cases) {
    TSprite S(WhiteSheet(64, 64), 64, 64);
    S.SetBounds(TRect{0, 0, 800, 600});
    // A value that is no expected edge, so the inside cases prove that ComputeEdge writes its
    // result even when no side is crossed.
    S.Edge = 99;
    S.SetPosition(C.X, C.Y);
    S.ComputeEdge();
    // Both sides are widened to int so that a failure reports plain numbers; uint8_t would be
    // treated as a character.
    EXPECT_EQ(int(S.Edge), int(C.Edge)) << C.X << ", " << C.Y;
  }
}

struct TOverlapCase {
  int X, Y;
  bool Collides;
};

// Right and bottom are exclusive. At 10, 0 the second square begins where the first ends, so they
// share no pixel, while at 9, 9 they share exactly one.
TEST(SpriteOverlap, SharedEdgeDoesNotCollideOnePixelDoes) {
  const TOverlapCase Cases[] = {
      {10, 0, false}, {0, 10, false}, {-10, 0, false}, {10, 10, false}, {9, 9, true},
      {-9, -9, true}, {0, 0, true},   {3, 3, true},    {50, 50, false},
  };
  TSprite A(WhiteSheet(10, 10), 10, 10);
  A.SetPosition(0, 0);
  for (const TOverlapCase& C : Cases) {
    TSprite B(WhiteSheet(10, 10), 10, 10);
    B.SetPosition(C.X, C.Y);
    EXPECT_EQ(A.CollidesWith(B), C.Collides) << C.X << ", " << C.Y;
    // Asked the other way round as well, because the answer must not depend on which sprite does
    // the asking.
    EXPECT_EQ(B.CollidesWith(A), C.Collides) << C.X << ", " << C.Y;
  }
}

// An Id of MaxInt makes Kill do nothing, and only ForceKill marks such a sprite dead. Both set a
// flag that can be read afterwards; the object itself lives on.
TEST(SpriteLife, KillSparesMaxIntForceKillDoesNot) {
  TSprite Plain;
  Plain.Kill();
  EXPECT_TRUE(Plain.Dead);

  TSprite Immune;
  Immune.SetId(wv::MaxInt);
  Immune.Kill();
  EXPECT_FALSE(Immune.Dead);
  Immune.ForceKill();
  EXPECT_TRUE(Immune.Dead);

  TSprite Tagged;
  Tagged.SetId(5555);
  // An Id of 0 is ignored and the earlier one stays, whereas -1, the default, is accepted and
  // clears the tag.
  Tagged.SetId(0);
  EXPECT_EQ(Tagged.Id, 5555);
  Tagged.SetId(-1);
  EXPECT_EQ(Tagged.Id, -1);
}

// ---------------------------------------------------------------------------
// Image loading rule

std::string EncodeJpeg(int W, int H) {
  wvtest::TJpegSpec Spec;
  Spec.Width = W;
  Spec.Height = H;
  Spec.Paint = [](int, int, uint8_t* Sample) { Sample[0] = Sample[1] = Sample[2] = 200; };
  const std::vector<uint8_t> Bytes = wvtest::EncodeJpeg(Spec);
  return std::string(Bytes.begin(), Bytes.end());
}

class SpriteImageFile : public ::testing::Test {
 protected:
  // Declared before Dir, so it is destroyed after it, and the list that Messages returns by
  // reference stays valid for the whole test body.
  platform::THeadlessApp App;  // records message boxes
  wvtest::TempDirFixture Dir;
  const std::vector<platform::TRecordedMessage>& Messages() { return App.Messages(); }
};

TEST_F(SpriteImageFile, ExtensionDecidesTheReaderInAnyLetterCase) {
  const std::string Bmp = wvtest::MakeBmp24(6, 4, [](int, int) { return 0x0000FFu; });
  const std::string Jpeg = EncodeJpeg(9, 7);
  Dir.Write("a.bMp", Bmp);
  Dir.Write("b.Jpeg", Jpeg);
  Dir.Write("c.jpg", Jpeg);
  Dir.Write("d.JPG", Jpeg);
  // Only the last extension counts. The bitmap and the JPEG differ in size, 6 by 4 against 9 by 7,
  // so the checks below also tell which file was read.
  Dir.Write("e.jpeg.bmp", Bmp);

  struct {
    const char* Name;
    int W, H;
  } const Cases[] = {
      {"a.bMp", 6, 4}, {"b.Jpeg", 9, 7}, {"c.jpg", 9, 7}, {"d.JPG", 9, 7}, {"e.jpeg.bmp", 6, 4}};
  for (const auto& C : Cases) {
    const TBitmap B = wv::LoadImageFile(C.Name);
    EXPECT_EQ(B.Width(), C.W) << C.Name;
    EXPECT_EQ(B.Height(), C.H) << C.Name;
    EXPECT_EQ(B.BitDepth(), 24) << C.Name;
  }
  EXPECT_EQ(platform::PixelToColor(wv::LoadImageFile("a.bMp").Pixel(0, 0)), 0x0000FFu);
  EXPECT_TRUE(Messages().empty());
}

// Both files hold a valid bitmap, so it is the name alone that gets them refused. The contents are
// not examined to find the format.
TEST_F(SpriteImageFile, OtherExtensionShowsFormatBoxAndGivesEmptySheet) {
  Dir.Write("pic.png", wvtest::MakeBmp24(4, 4, [](int, int) { return 0u; }));
  Dir.Write("noext", wvtest::MakeBmp24(4, 4, [](int, int) { return 0u; }));

  TSprite S("pic.png", 2, 2);
  EXPECT_TRUE(S.Sheet.Empty());
  EXPECT_EQ(S.Columns, 0);
  EXPECT_EQ(S.Rows, 0);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Text, "Format non supporté !");
  EXPECT_EQ(Messages()[0].Caption, "Erreur Format");

  EXPECT_TRUE(wv::LoadImageFile("noext").Empty());
  EXPECT_EQ(Messages().size(), 2u);
}

// Existence has to be checked before the extension. In the other order, gone.png and gone would
// bring up the format box.
TEST_F(SpriteImageFile, MissingFileIsSilentWhateverItsExtension) {
  for (const char* Name : {"gone.png", "gone.bmp", "gone.JPG", "gone"}) {
    TSprite S(Name, 8, 8);
    EXPECT_TRUE(S.Sheet.Empty()) << Name;
    EXPECT_EQ(S.Columns, 0) << Name;
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SpriteImageFile, UnreadableFileIsShownOnceAndGivesAnEmptySheetUntilItChanges) {
  Dir.Write("bad.bmp", "BM this is no bitmap");
  // The length is given explicitly: 4 marker bytes and 10 characters of text make 14.
  Dir.Write("bad.jpg", std::string("\xFF\xD8\xFF\xE0 truncated", 14));
  Dir.Write("cut.jpeg", EncodeJpeg(16, 16).substr(0, 40));
  const char* const Names[] = {"bad.bmp", "bad.jpg", "cut.jpeg"};
  // Each pass loads a file twice, once directly and once through a sprite. That makes 12 failed
  // loads in all but only 3 boxes, so the failure must be remembered across both ways of loading.
  for (int Pass = 0; Pass < 2; ++Pass) {
    for (const char* Name : Names) {
      EXPECT_TRUE(wv::LoadImageFile(Name).Empty()) << Name;
      const TSprite S(Name, 4, 4);
      EXPECT_TRUE(S.Sheet.Empty()) << Name;
      EXPECT_EQ(S.Columns, 0) << Name;
    }
  }
  ASSERT_EQ(Messages().size(), 3u) << "one box per file for the run";
  for (size_t I = 0; I < 3; ++I) {
    EXPECT_EQ(Messages()[I].Caption, "Wispvire");
    // The boxes come in the order in which the files first failed, which is why the index matches
    // that of Names.
    EXPECT_NE(Messages()[I].Text.find(Names[I]), std::string::npos) << Messages()[I].Text;
  }
  // Mended on disk (another size): read again, and no further box.
  Dir.Write("bad.bmp", wvtest::MakeBmp24(8, 4, [](int, int) { return 0x00FF00u; }));
  EXPECT_EQ(wv::LoadImageFile("bad.bmp").Width(), 8);
  EXPECT_EQ(Messages().size(), 3u);
}

// Loading yields one 24-bit picture, and the engine's sprites share one 32-bit sheet made from it,
// in which the key colour has alpha 0. Every seventh column, starting with 0, is painted in that
// colour, so pixel 0, 0 must be clear and pixel 1, 0 opaque.
TEST_F(SpriteImageFile, SpritesOfOneFileShareOnePictureAndOnePreparedSheet) {
  Dir.Write("big.bmp",
            wvtest::MakeBmp24(512, 256, [](int X, int) { return X % 7 ? 0x336699u : 0xFF00FFu; }));
  TBitmap Screen(64, 64, 32);
  // The engine takes ownership of the sprites added below, so Tiles holds plain pointers that are
  // valid only while it lives. It also paints on Screen's canvas, which is why Screen is declared
  // first.
  wv::TSpriteEngine Engine(&Screen.Canvas(), platform::TRect{0, 0, 64, 64});
  std::vector<TSprite*> Tiles;
  Tiles.reserve(20);
  for (int I = 0; I < 20; ++I)
    Tiles.push_back(Engine.Add(std::make_unique<TSprite>("big.bmp", 60, 105)));
  const size_t Picture = size_t(512) * 256 * sizeof(platform::TPixel);
  // The decoded picture and its one prepared sheet, however many sprites show it.
  EXPECT_EQ(platform::images::BytesHeld(), 2 * Picture);
  for (const TSprite* T : Tiles) {
    EXPECT_TRUE(T->Sheet.SharesPixelsWith(Tiles[0]->Sheet));
    EXPECT_TRUE(T->UseAlpha);
    EXPECT_EQ(T->Sheet.BitDepth(), 32);
  }
  EXPECT_EQ(platform::PixelAlpha(Tiles[0]->Sheet.Pixel(0, 0)), 0) << "key colour made clear";
  EXPECT_EQ(platform::PixelAlpha(Tiles[0]->Sheet.Pixel(1, 0)), 255);
  // A sprite that writes its sheet gets a copy of its own; the others keep the file's.
  Tiles[3]->Sheet.Canvas().FillRect(platform::TRect{0, 0, 4, 4});
  EXPECT_FALSE(Tiles[3]->Sheet.SharesPixelsWith(Tiles[0]->Sheet));
  EXPECT_EQ(platform::PixelAlpha(Tiles[0]->Sheet.Pixel(1, 0)), 255);
  // Pixel 1, 1 lies inside the area just filled on tile 3, so this shows that the write did not
  // reach the decoded picture either.
  EXPECT_EQ(platform::PixelToColor(wv::LoadImageFile("big.bmp").Pixel(1, 1)), 0x336699u);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SpriteImageFile, APicturePastTheBudgetIsRefusedOnceLikeAnUnreadableOne) {
  Dir.Write("small.bmp", wvtest::MakeBmp24(16, 16, [](int, int) { return 0x00FF00u; }));
  Dir.Write("large.bmp", wvtest::MakeBmp24(256, 256, [](int, int) { return 0x0000FFu; }));
  // Restores the default budget in its destructor, so the small limit does not leak into later
  // tests even when an ASSERT leaves this one early.
  struct TBudget {
    TBudget() { platform::images::SetBudget(64 * 1024); }
    ~TBudget() { platform::images::SetBudget(platform::images::kDefaultBudget); }
  } Small;
  const TBitmap Kept = wv::LoadImageFile("small.bmp");
  EXPECT_EQ(Kept.Width(), 16);
  for (int I = 0; I < 3; ++I) {
    const TSprite S("large.bmp", 8, 8);
    EXPECT_TRUE(S.Sheet.Empty());
  }
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].Text.find("large.bmp"), std::string::npos) << Messages()[0].Text;
  // The peak is checked and not just the present amount, because a picture that was held first and
  // dropped afterwards would already have gone over the limit.
  EXPECT_LE(platform::images::PeakBytesHeld(), platform::images::Budget());
}

// ---------------------------------------------------------------------------
// Sound streams, over the headless (manual) audio output

// Samples of a stereo 44100 Hz tone.
// A 0.3-amplitude 440 Hz stereo tone at 44100 Hz, with a LAME tag so the decoded length
// matches the samples given.
std::string ToneMp3(double Seconds) {
  // Two channels at 0.3 amplitude; the empty braces leave the encoder options at their defaults.
  const std::vector<uint8_t> Bytes = wvtest::EncodeMp3(wvtest::Tone(Seconds, 44100, 2, 0.3), {});
  return std::string(Bytes.begin(), Bytes.end());
}

class SpriteSound : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir.Write("half.mp3", ToneMp3(0.5));
    Dir.Write("SND/other.mp3", ToneMp3(0.5));
    Dir.Write("noise.mp3", std::string(3000, '\x55'));
    // The tests below wait to within 50 ms of the end of the tone, so a decoded length off by more
    // than 10 ms is rejected here, before it can blur their results.
    ASSERT_NEAR(*platform::audio::DecodedSeconds("half.mp3"), 0.5, 0.01);
  }
  // Lets the manual output play on, as the game's clock would.
  void Wait(int Ms) { App.AdvanceTime(uint64_t(Ms)); }

  // The order matters: the application with its audio output comes first, then the device that is
  // opened on it. Destruction runs the other way, after the streams and sprites local to a test
  // body have gone.
  platform::THeadlessApp App;  // manual audio output
  wv::TBASS Device{-1, 44100, 0, nullptr};
  wvtest::TempDirFixture Dir;
};

TEST_F(SpriteSound, NonLoopingStreamPlaysItsLengthThenReportsStopped) {
  wv::TBASSStream S("half.mp3", false);
  ASSERT_NE(S.Handle, 0u);
  EXPECT_TRUE(S.IsStopped());  // loading does not start it
  EXPECT_FALSE(S.IsPlaying());
  S.Play();
  EXPECT_TRUE(S.IsPlaying());
  Wait(450);
  EXPECT_TRUE(S.IsPlaying());
  Wait(100);
  EXPECT_TRUE(S.IsStopped());
  EXPECT_FALSE(S.IsPlaying());
}

TEST_F(SpriteSound, LoopingStreamGoesOnUntilStopped) {
  wv::TBASSStream S("half.mp3", true);
  EXPECT_TRUE(S.Loop);
  S.Play();
  // More than three lengths of 500 ms, so the stream must have gone round several times.
  Wait(1600);
  EXPECT_TRUE(S.IsPlaying());
  S.SetLoop(false);
  EXPECT_FALSE(S.Loop);
  // Clearing the loop does not cut the sound off; the current round plays to its end. At 1600 ms
  // the fourth round is 100 ms in and about 400 ms remain, which this wait covers.
  Wait(600);
  EXPECT_TRUE(S.IsStopped());
  S.Play();
  S.Stop();
  EXPECT_TRUE(S.IsStopped());
}

TEST_F(SpriteSound, PlayLeavesAPlayingStreamAlone) {
  wv::TBASSStream S("half.mp3", false);
  S.Play();
  Wait(300);
  S.Play();  // would end at 800 ms if it restarted
  // Now 550 ms after the first Play, just past the end of a 500 ms sound that was not restarted.
  Wait(250);
  EXPECT_TRUE(S.IsStopped());
}

TEST_F(SpriteSound, MissingFileKeepsTheEarlierStreamWhichPlaysAgainFromItsStart) {
  wv::TBASSStream S("half.mp3", false);
  const uint32_t Handle = S.Handle;
  S.Load("missing.mp3");
  // A missing file is found out before the old stream is released, so the handle is unchanged and
  // can still be played.
  EXPECT_EQ(S.Handle, Handle);
  S.Play();
  Wait(550);
  ASSERT_TRUE(S.IsStopped());
  S.Play();  // a stream that has ended starts again from its beginning
  Wait(450);
  EXPECT_TRUE(S.IsPlaying());
  Wait(100);
  EXPECT_TRUE(S.IsStopped());

  S.Load("SND\\OTHER.mp3");  // either separator, any letter case
  EXPECT_NE(S.Handle, Handle);
  EXPECT_TRUE(S.IsStopped());
}

TEST_F(SpriteSound, SilentStreamsCountAsStopped) {
  wv::TBASSStream Missing("missing.mp3", true);
  wv::TBASSStream Undecodable("half.mp3", false);
  Undecodable.Load("noise.mp3");  // the earlier stream goes; the new one cannot be opened
  // Counted after both loads, so the comparison at the end covers just the calls in the loop: Play
  // on a stream without a handle must not open one.
  const size_t Open = platform::audio::OpenStreamCount();
  for (wv::TBASSStream* S : {&Missing, &Undecodable}) {
    EXPECT_EQ(S->Handle, 0u);
    S->Play();
    EXPECT_TRUE(S->IsStopped());
    EXPECT_FALSE(S->IsPlaying());
    S->Stop();
    EXPECT_TRUE(S->IsStopped());
  }
  EXPECT_EQ(platform::audio::OpenStreamCount(), Open);
}

// The second call comes 300 ms into the sound and has to restart it. At 600 ms it still plays,
// being only 300 ms into its second run, and 250 ms later it has ended. Without the restart it
// would have stopped at 500 ms.
TEST_F(SpriteSound, AnimationWithSoundStartsTheSoundAfreshEveryTime) {
  const size_t OpenBefore = platform::audio::OpenStreamCount();
  {
    TSprite S(WhiteSheet(64, 16), 16, 16);
    S.SetAnimationWithSound(1, 3, 1, 2, false, "half.mp3", false);
    EXPECT_EQ(S.Frame, 1);
    EXPECT_EQ(S.AnimStep, 1);
    EXPECT_EQ(S.AnimDelay, 2);
    EXPECT_TRUE(S.Sound->IsPlaying());
    Wait(300);
    S.SetAnimationWithSound(0, 3, 1, 2, false, "half.mp3", false);
    EXPECT_EQ(S.Frame, 0);
    EXPECT_EQ(platform::audio::OpenStreamCount(), OpenBefore + 1);  // the first one is freed
    Wait(300);
    EXPECT_TRUE(S.Sound->IsPlaying());  // 600 ms after the first start
    Wait(250);
    EXPECT_TRUE(S.Sound->IsStopped());

    S.SetAnimationWithSound(0, 3, 1, 2, false, "half.mp3", true);
    EXPECT_TRUE(S.Sound->Loop);
    // Longer than the 500 ms file, so only a looping stream can still be playing.
    Wait(700);
    EXPECT_TRUE(S.Sound->IsPlaying());
    S.SetAnimation(2, 3, 1, 1, false);  // a plain animation leaves the sound alone
    EXPECT_TRUE(S.Sound->IsPlaying());
  }
  EXPECT_EQ(platform::audio::OpenStreamCount(), OpenBefore);  // the sprite freed its stream
}

}  // namespace
