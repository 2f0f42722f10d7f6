// The sprite kinds inside a headless engine: the text box, the swinging sprite, the
// timed signs, the ground tile and the fading shot explosion. Tests run in a folder
// without MEDIA and write the images and sounds they need, so a missing sound is
// silent and counts as stopped at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "sprites/uExplosion.h"
#include "sprites/uGround.h"
#include "sprites/uSign.h"
#include "sprites/uSpriteText.h"
#include "sprites/uSpriteXY.h"

namespace {

using namespace wv;
using platform::PixelToColor;
using platform::TPixel;

// TColor holds red in its low byte, so 0x0000FF is pure red. The text tests use it as a background
// because neither black text nor a white box contains it.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;

// A sheet of Count frames in one row, frame F filled with FrameColor(F).
template <class F>
std::string StripBmp(int FrameW, int FrameH, int Count, F&& FrameColor) {
  // Integer division turns a column into its frame: with 128-pixel frames, X 127 still gives frame
  // 0 and X 128 gives frame 1. The row is ignored, so a frame is one flat colour and a single
  // sampled pixel identifies it.
  return wvtest::MakeBmp24(FrameW * Count, FrameH,
                           [&](int X, int) { return uint32_t(FrameColor(X / FrameW)); });
}

// Converting to TColor leaves the alpha out of the comparison; a test that cares about opacity has
// to read PixelAlpha itself.
TColor ScreenColor(const TBitmap& Screen, int X, int Y) {
  return PixelToColor(Screen.Pixel(X, Y));
}

// The canvas brush keeps Color after the call.
void Fill(TBitmap& Bitmap, const TRect& R, TColor Color) {
  Bitmap.Canvas().BrushColor = Color;
  Bitmap.Canvas().FillRect(R);
}

class SpriteKindsTest : public wvtest::EngineFixture {
 protected:
  // Constructed with the fixture, so the temporary folder already exists when a derived SetUp
  // writes its pictures.
  wvtest::TempDirFixture Dir;
};

// ---------------------------------------------------------------------------
// Text sprite

int TextWidthOf(const std::string& Text) {
  // Measured on a fresh bitmap's canvas with its default font, independently of the sprite, so the
  // expected size doesn't come from the code under test.
  return TBitmap().Canvas().TextWidth(Text);
}
int TextHeightOf(const std::string& Text) {
  return TBitmap().Canvas().TextHeight(Text);
}

// Text written from the left of a Color box at least as wide as Box, cut to Box's width.
TBitmap ExpectedBox(const TBitmap& Box, const std::string& Text, TColor Color) {
  // Wide enough for the whole text, so TextOut is not clipped here. An empty or short text gives
  // exactly the width of Box.
  TBitmap Wide(std::max(Box.Width(), TextWidthOf(Text)), Box.Height(), 24);
  Fill(Wide, Wide.Canvas().ClipRect(), Color);
  Wide.Canvas().TextOut(0, 0, Text);
  return Wide;
}

TEST(TextSprite, BoxTakesTheCreationTextSizeAndKeepsItAndItsPlace) {
  const std::string Template = "SCORE : XXXXXXXXXXXX";
  TSpriteText Text(Template, 700, 20, kWhite);
  ASSERT_GT(TextWidthOf(Template), 0);
  EXPECT_EQ(Text.FrameWidth, TextWidthOf(Template));
  EXPECT_EQ(Text.FrameHeight, TextHeightOf(Template));
  EXPECT_EQ(Text.Sheet.Width(), Text.FrameWidth);
  EXPECT_EQ(Text.Sheet.Height(), Text.FrameHeight);
  EXPECT_EQ(Text.Text, Template);
  EXPECT_EQ(Text.Frame, 0);
  EXPECT_EQ(Text.DestRect, (TRect{700, 20, 700 + Text.FrameWidth, 20 + Text.FrameHeight}));

  // The last text is twice the template, so the loop covers a shorter, an empty and an overlong
  // text. The sizes are compared with the template again after each one, since the box must
  // neither shrink nor grow.
  for (const std::string& NewText : std::vector<std::string>{"1230", "", Template + Template}) {
    Text.SetText(NewText);
    EXPECT_EQ(Text.Text, NewText);
    EXPECT_EQ(Text.Sheet.Width(), TextWidthOf(Template));
    EXPECT_EQ(Text.Sheet.Height(), TextHeightOf(Template));
    EXPECT_EQ(Text.FrameWidth, TextWidthOf(Template));
    EXPECT_EQ(Text.X, 700);
    EXPECT_EQ(Text.Y, 20);
  }
}

TEST(TextSprite, EveryTextFillsTheWholeBoxFromItsLeftEdgeAndIsCutAtItsRight) {
  struct TCase {
    std::string Template, Before, Text;
    TColor Color;
  };
  // Before is written first so that its ink is on the sheet when Text replaces it. "WWWWW"
  // followed by an empty text, for example, passes only if the old letters are wiped completely.
  const std::vector<TCase> Cases = {
      {"SCORE : XXXXXXXXXXXX", "SCORE : XXXXXXXXXXXX", "1230", kWhite},  // shorter
      {"X000X", "X000X", " 500 ", kWhite},                               // same width
      {"X000X", "WWWWW", "", 0x00FF00},                                  // empty
      {"X000X", "", "12345678901234", kWhite},                           // wider: cut
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE("text '" + C.Text + "' after '" + C.Before + "'");
    TSpriteText Sprite(C.Template, 0, 0, C.Color);
    Sprite.SetText(C.Before);
    Sprite.SetText(C.Text);
    const TBitmap Expected = ExpectedBox(Sprite.Sheet, C.Text, C.Color);
    // Differences are counted rather than asserted per pixel, so a bad text gives one failure
    // instead of thousands.
    int Mismatches = 0, Inked = 0;
    // The loops run over the sheet's own size. With an overlong text Expected is wider, and its
    // columns beyond the sheet are never read, which is where the expected text gets cut.
    for (int Y = 0; Y < Sprite.Sheet.Height(); ++Y) {
      for (int X = 0; X < Sprite.Sheet.Width(); ++X) {
        const TColor Got = PixelToColor(Sprite.Sheet.Pixel(X, Y));
        Mismatches += Got != PixelToColor(Expected.Pixel(X, Y));
        Inked += Got != C.Color;
      }
    }
    EXPECT_EQ(Mismatches, 0);
    // Guards against a comparison of two blank boxes: a text with characters must leave ink, and
    // an empty one must leave none.
    EXPECT_EQ(Inked > 0, !C.Text.empty());
  }
}

TEST_F(SpriteKindsTest, TextRewrittenAfterAddIsOpaqueBlackOnWhiteInBothDrawingModes) {
  // The engine takes ownership of the sprite; the returned pointer stays usable only until the
  // engine frees it.
  auto* Text = Engine->Add(std::make_unique<TSpriteText>("SCORE : XXXXXXXXXXXX", 100, 100, kWhite));
  Text->SetText("8888");
  for (bool Transparent : {true, false}) {
    SCOPED_TRACE(Transparent ? "alpha blend" : "plain copy");
    Engine->SetTransparent(Transparent);
    // Repainted red for each mode, so a pixel that the sprite skips or blends differs from the
    // sheet and is counted as wrong.
    Fill(*Screen, Screen->Canvas().ClipRect(), kRed);
    Engine->DrawAll();
    int White = 0, Black = 0, Wrong = 0;
    for (int Y = 0; Y < Text->FrameHeight; ++Y) {
      for (int X = 0; X < Text->FrameWidth; ++X) {
        const TPixel Sheet = Text->Sheet.Pixel(X, Y);
        // Alpha is checked on the sheet as well as the colour on screen, because a plain copy
        // would look right even if the sheet were not opaque.
        Wrong += platform::PixelAlpha(Sheet) != 255;
        const TColor Seen = ScreenColor(*Screen, 100 + X, 100 + Y);
        Wrong += Seen != PixelToColor(Sheet);
        White += Seen == kWhite;
        Black += Seen == kBlack;
      }
    }
    EXPECT_EQ(Wrong, 0);
    // More than half the box must be white and some of it black; otherwise a box of one colour
    // would match its own sheet and pass.
    EXPECT_GT(White, Text->FrameWidth * Text->FrameHeight / 2);
    EXPECT_GT(Black, 0);
  }
}

// ---------------------------------------------------------------------------
// Oscillating sprite

// The coordinate on the axis before each of Moves movement passes.
std::vector<int32_t> Swing(TSpriteXY& Sprite, int Moves) {
  // Seen[0] is the starting place, and the last Move is made but its result not recorded. After
  // Swing(Sprite, 8) the sprite has therefore moved eight times.
  std::vector<int32_t> Seen;
  for (int I = 0; I < Moves; ++I) {
    Seen.push_back(Sprite.Axis == 1 ? Sprite.Y : Sprite.X);
    Sprite.Move();
  }
  return Seen;
}

// Both coordinates start at At, so a test knows what the idle one must still be. The range is
// measured from that start: At 100 and Range 15 give MinPos 100 and MaxPos 115.
TSpriteXY MakeSwinger(uint8_t Axis, int32_t Range, int32_t Velocity, int32_t At = 100) {
  return TSpriteXY("MEDIA/GFX/none.bmp", 10, 10, Axis, At, At, Range, Velocity);
}

TEST(SpriteXY, SwingsOneStepPastEachEndWithTheCycleOfItsRange) {
  struct TCase {
    int32_t Range, Velocity, Low, High, Cycle;
  };
  // The sprite turns only once it is past an end, not on it. With range 12 and velocity 5 the
  // offsets run 0, 5, 10, 15, 10, 5, 0, -5, 0: eight moves. With range 15 and velocity 1 they span
  // -1 to 16, 17 steps each way, hence 34.
  const TCase Cases[] = {{15, 1, -1, 16, 34}, {236, 1, -1, 237, 476}, {12, 5, -5, 15, 8}};
  for (const TCase& C : Cases) {
    for (uint8_t Axis : {0, 1}) {
      SCOPED_TRACE("range " + std::to_string(C.Range) + " axis " + std::to_string(Axis));
      TSpriteXY Sprite = MakeSwinger(Axis, C.Range, C.Velocity);
      EXPECT_EQ(Sprite.MinPos, 100);
      EXPECT_EQ(Sprite.MaxPos, 100 + C.Range);
      // Three cycles, so that the repeat check below compares two full cycles with the ones after
      // them.
      const std::vector<int32_t> Seen = Swing(Sprite, 3 * C.Cycle);
      EXPECT_EQ(*std::min_element(Seen.begin(), Seen.end()), 100 + C.Low);
      EXPECT_EQ(*std::max_element(Seen.begin(), Seen.end()), 100 + C.High);
      EXPECT_EQ(Seen[1], 100 + C.Velocity);  // starts towards MaxPos
      for (size_t I = 0; I + 1 < Seen.size(); ++I) {
        ASSERT_EQ(std::abs(Seen[I + 1] - Seen[I]), C.Velocity) << "move " << I;
      }
      // Back at the start, heading the same way, after exactly one cycle and not before.
      for (int32_t N = 1; N < C.Cycle; ++N) {
        // The start is crossed twice in a cycle, once in each direction, so the position alone
        // doesn't show that a cycle is complete; the next position supplies the heading.
        EXPECT_FALSE(Seen[size_t(N)] == 100 && Seen[size_t(N) + 1] == 100 + C.Velocity);
      }
      for (size_t I = 0; I + size_t(C.Cycle) < Seen.size(); ++I) {
        ASSERT_EQ(Seen[I + size_t(C.Cycle)], Seen[I]) << "move " << I;
      }
      // The other coordinate never moves.
      EXPECT_EQ(Axis == 1 ? Sprite.X : Sprite.Y, 100);
    }
  }
}

TEST(SpriteXY, PathsFromOddStartsAndSpeeds) {
  struct TCase {
    const char* Name;
    uint8_t Axis;
    int32_t Range, Velocity, PlaceAt;
    std::vector<int32_t> Path;
  };
  // The two ends behave differently. Above MaxPos each Move reverses the heading, so 20 with
  // MaxPos 10 goes to 18 and back to 20 for ever. Below MinPos the sprite heads upwards until it
  // is inside again: -9, -5, -1, 3. A negative range puts MaxPos below MinPos, so the start
  // already counts as beyond the end.
  const std::vector<TCase> Cases = {
      {"beyond MaxPos trembles", 0, 10, 2, 20, {20, 18, 20, 18, 20}},
      {"negative range trembles", 1, -10, 3, 0, {0, -3, 0, -3, 0}},
      {"below MinPos walks back up", 0, 10, 4, -9, {-9, -5, -1, 3, 7, 11, 7}},
      {"negative velocity starts downwards", 1, 12, -3, 0, {0, -3, 0, 3, 6, 9, 12, 15, 12}},
      {"zero velocity stands", 0, 10, 0, 0, {0, 0, 0, 0}},
      {"axis 2 stands", 2, 10, 5, 0, {0, 0, 0, 0}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Built at 0 and moved afterwards: the limits stay those of the construction place, which is
    // how a start outside them is made.
    TSpriteXY Sprite = MakeSwinger(C.Axis, C.Range, C.Velocity, 0);
    if (C.Axis == 0) Sprite.SetPosition(C.PlaceAt, 0);
    if (C.Axis == 1) Sprite.SetPosition(0, C.PlaceAt);
    std::vector<int32_t> Seen;
    for (size_t I = 0; I < C.Path.size(); ++I) {
      Seen.push_back(C.Axis == 1 ? Sprite.Y : Sprite.X);
      // For axis 2 the two checks together cover both coordinates, as X is recorded and Y is
      // asserted here.
      ASSERT_EQ(C.Axis == 1 ? Sprite.X : Sprite.Y, 0);
      Sprite.Move();
    }
    EXPECT_EQ(Seen, C.Path);
  }
}

TEST(SpriteXY, ConstructorsSetTheSpeedOnTheAxisAndSetAxisRestartsTheSwing) {
  TSpriteXY Default("MEDIA/GFX/none.bmp", 10, 10, 1, 30, 40, 20);
  EXPECT_EQ(Default.Velocity, 5);
  EXPECT_EQ(Default.DX, 0);
  EXPECT_EQ(Default.DY, 5);
  EXPECT_EQ(Default.MinPos, 40);
  EXPECT_EQ(Default.MaxPos, 60);

  TSpriteXY Sprite = MakeSwinger(0, 10, 2, 0);
  EXPECT_EQ(Sprite.DX, 2);
  EXPECT_EQ(Sprite.DY, 0);
  // From 0 at speed 2 the sprite reaches 12 on the sixth move, turns, and stands at 8 after the
  // eighth. SetAxis must then take 8 and 18 as the new limits and head upwards again.
  Swing(Sprite, 8);  // past MaxPos and on the way back
  ASSERT_LT(Sprite.DX, 0);
  Sprite.SetAxis(0);
  EXPECT_EQ(Sprite.MinPos, Sprite.X);
  EXPECT_EQ(Sprite.MaxPos, Sprite.X + 10);
  EXPECT_EQ(Sprite.DX, 2);

  // An axis other than 0 or 1 cancels the motion even though a velocity of 3 is passed.
  TSpriteXY Still("MEDIA/GFX/none.bmp", 10, 10, 7, 30, 40, 20, 3);
  EXPECT_EQ(Still.Speed, 0.0f);
  EXPECT_EQ(Still.DX, 0);
  EXPECT_EQ(Still.DY, 0);
}

// ---------------------------------------------------------------------------
// Ground tile and signs

constexpr TColor SignFrameColor(int Frame) {
  // Adding 0x10 to each channel per frame never carries for the four frames (frame 3 is 0x506070),
  // so they all differ from each other and from the black that PaintShows lays down.
  return TColor(0x203040 + Frame * 0x101010);
}
constexpr int kSignX = 448, kSignY = 128;

class SignTest : public SpriteKindsTest {
 protected:
  void SetUp() override {
    SpriteKindsTest::SetUp();
    Dir.Write("MEDIA/GFX/Sign.bmp", StripBmp(128, 64, 4, SignFrameColor));
  }
  // One paint without a purge; true when the sign painted Colour over its spot.
  bool PaintShows(TColor Colour) {
    Fill(*Screen, TRect{kSignX, kSignY, kSignX + 128, kSignY + 64}, kBlack);
    Engine->DrawAll();
    return ScreenColor(*Screen, kSignX + 64, kSignY + 32) == Colour;
  }
};

TEST_F(SignTest, EachKindShowsItsFrameForExactlyItsDisplayTimeThenDies) {
  struct TCase {
    uint8_t Kind;
    int Frame, Paints;
  };
  // The last two kinds fall outside the named ones: they show frame 0 for one paint and die in it.
  const TCase Cases[] = {{skRound, 1, 350},   {skFlyAway, 0, 100}, {skGameOver, 2, 350},
                         {skPerfect, 3, 350}, {4, 0, 1},           {255, 0, 1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE("kind " + std::to_string(C.Kind));
    auto* Sign = Engine->Add(std::make_unique<TSign>(C.Kind, kSignX, kSignY));
    const auto Life = Sign->LifeToken();
    EXPECT_EQ(Sign->Z, 5);
    EXPECT_EQ(Sign->Frame, C.Frame);
    int Drawn = 0, DiedAt = 0;
    // Twenty paints more than the sign should last, so that one drawn after its death would push
    // Drawn above the expected count.
    for (int Paint = 1; Paint <= C.Paints + 20; ++Paint) {
      Drawn += PaintShows(SignFrameColor(C.Frame));
      if (Sign->Dead && DiedAt == 0) DiedAt = Paint;
    }
    EXPECT_EQ(Drawn, C.Paints);
    // The sign dies during its last visible paint, not in the one after it: the paint that sets
    // Dead still draws.
    EXPECT_EQ(DiedAt, C.Paints);
    // Purge frees the dead sign, so from here only the life token may be used, not the pointer.
    Engine->Purge();
    EXPECT_TRUE(Life.expired());
  }
}

TEST_F(SignTest, HiddenSignDoesNotCountItsPaints) {
  auto* Sign = Engine->Add(std::make_unique<TSign>(skFlyAway, kSignX, kSignY));
  const TColor Shown = SignFrameColor(0);
  for (int I = 0; I < 40; ++I) ASSERT_TRUE(PaintShows(Shown));
  Sign->Hide();
  // Far more than the 100 paints of this kind, so a hidden sign that went on counting would be
  // dead by now.
  for (int I = 0; I < 500; ++I) ASSERT_FALSE(PaintShows(Shown));
  EXPECT_FALSE(Sign->Dead);
  EXPECT_EQ(Sign->AnimCounter, 40);
  Sign->Show();
  // 40 paints before hiding and 59 after make 99, one short of the 100 this kind lasts; the next
  // paint is its last.
  for (int I = 0; I < 59; ++I) ASSERT_TRUE(PaintShows(Shown));
  EXPECT_FALSE(Sign->Dead);
  EXPECT_TRUE(PaintShows(Shown));
  EXPECT_TRUE(Sign->Dead);
}

TEST_F(SpriteKindsTest, GroundTileLoadsWithEitherSeparatorAndNeverChanges) {
  Dir.Write("MEDIA/GFX/Ground.bmp", StripBmp(60, 105, 2, [](int F) { return 0x103010 * (F + 1); }));
  auto* Ground = Engine->Add(std::make_unique<TGround>(120, 663));
  const auto Life = Ground->LifeToken();
  EXPECT_EQ(Ground->Sheet.Width(), 120);  // "MEDIA\GFX\Ground.bmp" found
  EXPECT_EQ(Ground->FrameWidth, 60);
  EXPECT_EQ(Ground->FrameHeight, 105);
  EXPECT_EQ(Ground->Z, 0);
  EXPECT_EQ(Ground->Id, -1);
  EXPECT_TRUE(Ground->Visible);
  // Full ticks, with movement and purge, unlike the bare paints used for the signs.
  for (int I = 0; I < 100; ++I) Tick();
  ASSERT_FALSE(Life.expired());
  // The tile covers 120 + 60 = 180 across and 663 + 105 = 768 down.
  EXPECT_EQ(Ground->DestRect, (TRect{120, 663, 180, 768}));
  EXPECT_EQ(Ground->Frame, 0);
  EXPECT_EQ(ScreenColor(*Screen, 150, 700), TColor(0x103010));
}

// ---------------------------------------------------------------------------
// Shot explosion

constexpr uint8_t kFade[15] = {255, 237, 219, 200, 182, 164, 146, 127, 109, 91, 73, 55, 36, 18, 0};
constexpr TColor ExplosionFrameColor(int Frame) {
  // The 15 frames stay distinct, without carries between channels, and none is black, so Draw can
  // tell the frame from the colour of one pixel.
  return TColor(0x102030 + Frame * 0x080808);
}
constexpr int kShotX = 300, kShotY = 200;

class ExplosionTest : public SpriteKindsTest {
 protected:
  void SetUp() override {
    SpriteKindsTest::SetUp();
    Dir.Write("MEDIA/GFX/Explosion1.bmp", StripBmp(64, 64, 15, ExplosionFrameColor));
    Engine->SetTransparent(false);  // plain copies: the frame reads back exactly
  }
  void WriteShotSound(int Frames) { Dir.Write("MEDIA/SND/tir.mp3", wvtest::SilentMp3(Frames)); }
  // Creating the explosion also marks the cursor's shot as active; the first paint clears the mark
  // again. Every shot lands on the same spot.
  TExplosion* Shoot() { return Engine->Add(std::make_unique<TExplosion>(0, kShotX, kShotY)); }

  // One paint as a tick makes it, without the movement pass: the frame shown, or -1.
  int Paint() {
    App->AdvanceTime(platform::kTimerIntervalMs);
    return Draw();
  }
  // Paint, also telling whether Shot's sound had stopped when the paint began.
  int Paint(const TExplosion& Shot, bool& SoundStopped) {
    App->AdvanceTime(platform::kTimerIntervalMs);
    // Read after the clock has moved and before the drawing, since the paint itself decides on the
    // explosion's death from this state. Asked at another moment, it could disagree with what the
    // paint saw.
    SoundStopped = Shot.Sound->IsStopped();
    return Draw();
  }
  // Black is no frame's colour, so -1 means that nothing was drawn there: the explosion is hidden,
  // dead or gone.
  int Draw() {
    Fill(*Screen, TRect{kShotX, kShotY, kShotX + 64, kShotY + 64}, kBlack);
    Engine->DrawAll();
    const TColor Seen = ScreenColor(*Screen, kShotX + 32, kShotY + 32);
    for (int F = 0; F < 15; ++F) {
      if (Seen == ExplosionFrameColor(F)) return F;
    }
    return -1;
  }
};

TEST_F(ExplosionTest, FadeFollowsTheFrame) {
  TExplosion Shot(0, 0, 0);
  for (int F = 0; F <= 14; ++F) {
    Shot.SetFrame(F);
    // Fade takes the alpha from the current frame, so SetFrame has to come first.
    Shot.Fade();
    EXPECT_EQ(Shot.Blend.SourceConstantAlpha, kFade[F]) << "frame " << F;
  }
}

TEST_F(ExplosionTest, ShowsFramesOneToFourteenFadingThenHidesAndDiesWithItsSound) {
  WriteShotSound(30);  // about 0.78 s: longer than the fifteen paints of the animation
  GameCursor->ShotActive = false;
  TExplosion* Shot = Shoot();
  EXPECT_TRUE(GameCursor->ShotActive);
  EXPECT_TRUE(Shot->Sound->IsPlaying());
  EXPECT_EQ(Shot->Z, 500);
  EXPECT_EQ(Shot->Frame, 0);
  EXPECT_EQ(Shot->Blend.SourceConstantAlpha, 255);

  // The loop variable hides the method of the same name, hence this->Paint() below.
  for (int Paint = 1; Paint <= 14; ++Paint) {
    SCOPED_TRACE("paint " + std::to_string(Paint));
    EXPECT_EQ(this->Paint(), Paint);
    // The alpha lags one frame behind the picture, because it is set before the frame advances:
    // paint 1 shows frame 1 at 255, and paint 14 shows frame 14 at 18. Paint 15 then reaches alpha
    // 0 and hides the sprite, leaving the frame at 14.
    EXPECT_EQ(Shot->Blend.SourceConstantAlpha, kFade[Paint - 1]);
    EXPECT_FALSE(GameCursor->ShotActive);
    EXPECT_FALSE(Shot->Dead);
  }
  EXPECT_EQ(Paint(), -1);
  EXPECT_FALSE(Shot->Visible);
  EXPECT_EQ(Shot->Frame, 14);
  EXPECT_EQ(Shot->Blend.SourceConstantAlpha, 0);

  // Hidden until the first paint that finds the sound stopped.
  int Paints = 15;
  // The cap of 200 ends the loop if the sound never stops; the check after it then fails instead
  // of the test hanging.
  while (!Shot->Dead && Paints < 200) {
    bool Stopped = false;
    EXPECT_EQ(Paint(*Shot, Stopped), -1);
    ++Paints;
    EXPECT_EQ(Shot->Dead, Stopped);
  }
  EXPECT_TRUE(Shot->Dead);
  // A wide margin around the expected 52, so the test doesn't depend on the exact paint in which
  // the sound ends.
  EXPECT_GT(Paints, 40);  // 30 frames of 1152 samples last 52 paints
  EXPECT_LT(Paints, 60);
}

TEST_F(ExplosionTest, ShortSoundCutsTheAnimation) {
  WriteShotSound(4);  // about 0.1 s: seven paints or so
  TExplosion* Shot = Shoot();
  std::vector<int> Shown;
  while (!Shot->Dead && Shown.size() < 30) {
    bool Stopped = false;
    Shown.push_back(Paint(*Shot, Stopped));  // the paint that kills still draws
    EXPECT_EQ(Shot->Dead, Stopped);
  }
  ASSERT_TRUE(Shot->Dead);
  // Fewer than 14 paints proves that the sound, not the end of the animation, killed the
  // explosion.
  ASSERT_LT(Shown.size(), 14u);
  for (size_t I = 0; I < Shown.size(); ++I) EXPECT_EQ(Shown[I], int(I) + 1);
}

TEST_F(ExplosionTest, MissingSoundDrawsFrameOneOnceAndDiesInThatPaint) {
  TExplosion* Shot = Shoot();
  const auto Life = Shot->LifeToken();
  EXPECT_TRUE(GameCursor->ShotActive);
  EXPECT_TRUE(Shot->Sound->IsStopped());
  // The sound counts as stopped from the start, yet the explosion isn't dead until a paint
  // notices, so one frame is still seen.
  EXPECT_EQ(Paint(), 1);
  EXPECT_EQ(Shot->Blend.SourceConstantAlpha, 255);
  EXPECT_TRUE(Shot->Dead);
  EXPECT_FALSE(GameCursor->ShotActive);
  EXPECT_EQ(Paint(), -1);
  Engine->Purge();
  EXPECT_TRUE(Life.expired());
}

TEST_F(ExplosionTest, AnyPaintWithAnExplosionClearsTheLiveShotEvenAHiddenOne) {
  // About 104 paints long: enough for the first explosion to finish its animation and stay on,
  // hidden, while the second is fired.
  WriteShotSound(60);
  TExplosion* First = Shoot();
  for (int I = 0; I < 15; ++I) Paint();
  ASSERT_FALSE(First->Visible);
  ASSERT_FALSE(First->Dead);

  // Set by hand, without a new explosion, so that only the hidden one can clear it.
  GameCursor->ShotActive = true;  // only the hidden explosion exists
  Paint();
  EXPECT_FALSE(GameCursor->ShotActive);

  TExplosion* Second = Shoot();  // a second shot while the first still exists
  EXPECT_TRUE(GameCursor->ShotActive);
  Engine->MoveAll();  // a movement pass between click and paint sees the live shot
  EXPECT_TRUE(GameCursor->ShotActive);
  // The hidden first explosion lies on the same spot but adds nothing, so frame 1 here belongs to
  // the second.
  EXPECT_EQ(Paint(), 1);
  EXPECT_FALSE(GameCursor->ShotActive);

  // Each ends with its own sound; once none exists a paint leaves the shot alone.
  for (int I = 0; I < 200 && !(First->Dead && Second->Dead); ++I) Paint();
  Engine->Purge();
  ASSERT_EQ(Engine->Count(), 1);  // the cursor
  // The counterpart of the hidden case above: painting the cursor alone must not clear the flag.
  GameCursor->ShotActive = true;
  Paint();
  EXPECT_TRUE(GameCursor->ShotActive);
}

}  // namespace
