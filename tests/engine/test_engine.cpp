// The sprite engine: depth sort, movement and drawing passes, purge, alpha preparation,
// the three drawing modes, outlines, the frame-rate count, and the audio device.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "backends/headless/Headless.h"
#include "engine/uBass.h"
#include "engine/uSprite.h"
#include "engine/uSpriteFps.h"
#include "platform/audio/AudioOutput.h"
#include "platform/system/Dialogs.h"

namespace {

using platform::ColorToPixel;
using platform::TBitmap;
using platform::TPixel;
using platform::TRect;
using wv::TSprite;
using wv::TSpriteEngine;

// A sprite that counts its passes and runs hooks from them and from its destructor.
class TProbe : public TSprite {
 public:
  // Every probe gets a blank 4 by 4 sheet that holds one frame, so a probe placed at 2,2 covers
  // 2,2 to 6,6. Depth goes through SetZ, the same setter that the sort tests use later.
  TProbe(int Tag, int Depth) : TSprite(TBitmap(4, 4, 24), 4, 4) {
    SetId(Tag + 1);  // Id 0 cannot be set
    SetZ(Depth);
  }
  ~TProbe() override {
    // Runs while the probe's own members still exist and before the base destructor, so a hook can
    // kill other sprites in the middle of a purge.
    if (OnDestroy) OnDestroy();
  }
  void Move() override {
    // The count goes up before the base movement and the hook runs after it. A hook therefore sees
    // the probe already moved, and a skipped sprite is recognised by a count that stays put.
    ++Moves;
    TSprite::Move();
    if (OnMove) OnMove();
  }
  void Draw() override {
    // Counts calls, not painting: a hidden probe that the pass still visits counts here and runs
    // its hook.
    ++Draws;
    TSprite::Draw();
    if (OnDraw) OnDraw();
  }
  int Moves = 0;
  int Draws = 0;
  std::function<void()> OnMove, OnDraw, OnDestroy;
};

// Gives each test a fresh engine over an 8 by 8 screen. The member order matters: members are
// destroyed in reverse, so the engine goes first, while the canvas it draws on and the application
// still exist.
class EngineTest : public ::testing::Test {
 protected:
  static constexpr int kW = 8;
  static constexpr int kH = 8;
  static constexpr TPixel kBack = ColorToPixel(0x204060, 255);

  void SetUp() override {
    // The frame-rate counters are globals of the engine's namespace, not members of an engine, so
    // values left by one test would otherwise leak into the next.
    wv::FpsWindowStart = 0;  // as at program start
    wv::FpsFrames = 0;
    wv::LastFps = 0;
    FillScreen(kBack);
  }

  void FillScreen(TPixel P) {
    for (int Y = 0; Y < kH; ++Y)
      for (int X = 0; X < kW; ++X) Screen.ScanLine(Y)[X] = P;
  }
  // The engine owns the probe from here on. The returned pointer is good only until a purge, a
  // clear or the engine's end frees the sprite; tests that look beyond that point take a LifeToken
  // first.
  TProbe* AddProbe(int Tag, int Depth = 0) {
    auto* P = new TProbe(Tag, Depth);
    Engine->Add(P);
    return P;
  }
  // The tags of the list, as letters: tag 0 is 'A'.
  std::string Order() const {
    std::string S;
    // Undoes the shift by one in the probe's constructor: Id 1 gives 'A', Id 3 gives 'C'. It suits
    // small tags only, so tests that set an Id to MaxInt check counts and Ids instead.
    for (int I = 0; I < Engine->Count(); ++I) S += char('A' + Engine->Sprites.Items(I)->Id - 1);
    return S;
  }
  std::vector<TPixel> Pixels() const {
    return std::vector<TPixel>(Screen.Pixels(), Screen.Pixels() + kW * kH);
  }

  platform::THeadlessApp App;  // manual audio, test clock, recorded message boxes
  TBitmap Screen{kW, kH, 32};
  // Held by pointer so that a test can destroy the engine early and watch what happens to its
  // sprites.
  std::unique_ptr<TSpriteEngine> Engine =
      std::make_unique<TSpriteEngine>(&Screen.Canvas(), TRect{0, 0, kW, kH});
};

// ---------------------------------------------------------------------------
// Depth order

TEST_F(EngineTest, SortOrdersByDepthAfterTheNextMovementPass) {
  // Tags A to E get these depths in turn. Ascending order puts A and D (2) first, then C (4), then
  // B and E (6). Both equal pairs come out reversed, which gives DACEB.
  const int Depths[] = {2, 6, 4, 2, 6};
  for (int I = 0; I < 5; ++I) AddProbe(I, Depths[I]);
  EXPECT_EQ(Order(), "ABCDE");  // order of addition until the pass
  Engine->MoveAll();
  EXPECT_EQ(Order(), "DACEB");
  EXPECT_FALSE(Engine->NeedsSort);
}

// The sort is not stable, and its exact effect on ties is pinned here because it decides which of
// two equally deep sprites is painted on top. Two or three equal sprites come out reversed, so a
// second sort restores them; four come out as CDAB, which is no plain reversal.
TEST_F(EngineTest, EqualDepthsChangePlacesOnEverySort) {
  struct {
    int Count;
    const char* AfterOne;
    const char* AfterTwo;
  } const Cases[] = {{2, "BA", "AB"}, {3, "CBA", "ABC"}, {4, "CDAB", nullptr}};
  for (const auto& C : Cases) {
    // Frees the probes of the case before, so that the letters start at 'A' again.
    Engine->Clear(true);
    for (int I = 0; I < C.Count; ++I) AddProbe(I, 7);
    Engine->Sort();
    EXPECT_EQ(Order(), C.AfterOne) << C.Count;
    // A null entry means that the second sort is not checked for that count.
    if (C.AfterTwo) {
      Engine->Sort();
      EXPECT_EQ(Order(), C.AfterTwo) << C.Count;
    }
  }
}

TEST_F(EngineTest, OnlyAnAdditionTriggersTheSort) {
  AddProbe(0, 1);
  AddProbe(1, 1);
  Engine->MoveAll();
  ASSERT_EQ(Order(), "BA");
  Engine->MoveAll();  // nothing added: no sort, so no swap of the equal pair
  EXPECT_EQ(Order(), "BA");
  // The first item is B, so B now has depth 9 while NeedsSort stays unset. The change takes effect
  // only when C arrives with depth 5: the next pass then orders A (1), C (5), B (9).
  Engine->Sprites.Items(0)->SetZ(9);  // a new depth alone does not sort
  Engine->MoveAll();
  EXPECT_EQ(Order(), "BA");
  AddProbe(2, 5);
  EXPECT_EQ(Order(), "BAC");
  Engine->MoveAll();
  EXPECT_EQ(Order(), "ACB");
}

// ---------------------------------------------------------------------------
// Passes

TEST_F(EngineTest, SpriteAddedDuringMovementIsMovedNextPassAndDrawnNextPaint) {
  TProbe* Parent = AddProbe(0);
  TProbe* Child = nullptr;
  Parent->OnMove = [&] {
    // The guard keeps the parent from adding another child in the second pass. Depth -5 is below
    // the parent's 0, so the sort must bring the child to the front of the list.
    if (!Child) Child = AddProbe(1, -5);
  };
  Engine->MoveAll();
  ASSERT_NE(Child, nullptr);
  // The child joined the list during the pass, yet the pass did not go on to it.
  EXPECT_EQ(Child->Moves, 0);
  EXPECT_EQ(Engine->Count(), 2);
  EXPECT_EQ(Order(), "BA");  // sorted at the end of the same pass
  Engine->DrawAll();
  EXPECT_EQ(Child->Draws, 1);
  Engine->MoveAll();
  EXPECT_EQ(Child->Moves, 1);
  EXPECT_EQ(Parent->Moves, 2);
}

TEST_F(EngineTest, SpriteKilledDuringAPassIsSkippedCountedOutlinedAndPurgedLater) {
  TProbe* Killer = AddProbe(0, 0);
  TProbe* Victim = AddProbe(1, 1);
  Victim->SetPosition(2, 2);
  // The token outlives the sprite and expires when the sprite is destroyed, so it can be asked
  // after the raw pointer has become invalid.
  const auto Life = Victim->LifeToken();
  Engine->MoveAll();  // sorted: Killer first
  // The hooks are set only after the first pass, which is why the victim has exactly one move.
  // Killer has the lower depth and so comes earlier in both passes, which lets its hook act before
  // the victim's turn.
  Killer->OnMove = [&] { Victim->Kill(); };
  Killer->OnDraw = [&] { Victim->Kill(); };

  Engine->MoveAll();
  EXPECT_EQ(Victim->Moves, 1);  // the first pass only
  // Killing only marks the sprite. It keeps its place in the list, and is still outlined, until a
  // purge frees it.
  EXPECT_EQ(Engine->Count(), 2);

  Engine->ShowBounds = true;
  Killer->Hide();  // its hook still runs, but it paints nothing
  const std::vector<TPixel> Before = Pixels();
  Engine->DrawAll();
  EXPECT_EQ(Victim->Draws, 0);
  TBitmap Expected(kW, kH, 32);  // the only changes are the two outlines
  std::copy(Before.begin(), Before.end(), Expected.Pixels());
  Expected.Canvas().DrawFocusRect(Killer->DestRect);  // positioned by its moves
  // The victim was placed at 2,2 and its frame is 4 by 4, hence the far corner at 6,6.
  Expected.Canvas().DrawFocusRect(TRect{2, 2, 6, 6});
  EXPECT_EQ(Pixels(), std::vector<TPixel>(Expected.Pixels(), Expected.Pixels() + kW * kH));

  EXPECT_FALSE(Life.expired());
  Engine->Purge();
  EXPECT_TRUE(Life.expired());
  EXPECT_EQ(Order(), "A");
}

TEST_F(EngineTest, KillDuringDrawingSkipsTheLaterSprite) {
  TProbe* First = AddProbe(0, 0);
  TProbe* Second = AddProbe(1, 1);
  // Drawing follows the list, and with no movement pass before it that is the order of addition,
  // so the second probe's turn is still to come when the first one's hook runs.
  First->OnDraw = [&] { Second->ForceKill(); };
  Engine->DrawAll();
  EXPECT_EQ(Second->Draws, 0);
  EXPECT_EQ(Engine->Count(), 2);
}

TEST_F(EngineTest, WithoutCanvasNeitherPassDoesAnything) {
  Engine->SetCanvas(nullptr);
  EXPECT_FALSE(Engine->HasCanvas);
  TProbe* P = AddProbe(0);
  P->SetMotion(0, 3);
  Engine->ShowFps = true;
  Engine->ShowBounds = true;
  for (int I = 0; I < 3; ++I) {
    // Each round is longer than the one-second frame-rate window, so a counter that ran at all
    // would leave its traces in the globals checked below.
    App.AdvanceTime(1500);
    Engine->MoveAll();
    Engine->DrawAll();
  }
  EXPECT_EQ(P->Moves, 0);
  EXPECT_EQ(P->X, 0);
  EXPECT_EQ(P->Draws, 0);
  // The addition asked for a sort, and the request is still pending because the movement pass that
  // would have served it did nothing.
  EXPECT_TRUE(Engine->NeedsSort);
  EXPECT_EQ(wv::FpsWindowStart, 0u);  // the frame-rate counter never ran
  EXPECT_EQ(wv::FpsFrames, 0);
  EXPECT_EQ(Pixels(), std::vector<TPixel>(kW * kH, kBack));
}

// ---------------------------------------------------------------------------
// Purge and scene clearing

TEST_F(EngineTest, PurgeWalksDownSoOnlyLowerVictimsOfADestructorGoAtOnce) {
  // The list is Low, Dying, High at indexes 0, 1 and 2. The purge starts at 2, finds High alive,
  // then frees Dying, whose hook kills both neighbours. Index 0 is still ahead, so Low goes in the
  // same purge; index 2 is already behind, so High stays, dead, until the next one.
  TProbe* Low = AddProbe(0);
  TProbe* Dying = AddProbe(1);
  TProbe* High = AddProbe(2);
  const auto LowLife = Low->LifeToken();
  const auto HighLife = High->LifeToken();
  Dying->OnDestroy = [&] {
    Low->Kill();
    High->Kill();
  };
  Dying->Kill();
  Engine->Purge();
  EXPECT_TRUE(LowLife.expired());
  EXPECT_FALSE(HighLife.expired());
  EXPECT_TRUE(High->Dead);
  EXPECT_EQ(Order(), "C");
  Engine->Purge();
  EXPECT_TRUE(HighLife.expired());
  EXPECT_EQ(Engine->Count(), 0);
}

TEST_F(EngineTest, PurgeShrinksCapacityToCount) {
  std::vector<TProbe*> All;
  All.reserve(10);
  for (int I = 0; I < 10; ++I) All.push_back(AddProbe(I));
  // Leaves tags 1, 4 and 6, which read as BEG. The victims include both ends and neighbours, so a
  // walk that lost its place after a removal would show.
  for (int I : {0, 2, 3, 5, 7, 8, 9}) All[size_t(I)]->Kill();
  Engine->Purge();
  EXPECT_EQ(Order(), "BEG");
  EXPECT_EQ(Engine->Sprites.Capacity(), 3u);
  AddProbe(10);
  Engine->Purge();  // nothing dead: still shrunk to the count
  EXPECT_EQ(Engine->Sprites.Capacity(), 4u);
}

TEST_F(EngineTest, KillAllSparesMaxIntClearFreesEverything) {
  AddProbe(0);
  AddProbe(1)->SetId(wv::MaxInt);
  AddProbe(2);
  AddProbe(3)->SetId(wv::MaxInt);
  // KillAll also takes its victims off the list, since the count is checked with no purge in
  // between. Sprites whose Id is MaxInt survive it and Clear(false); only Clear(true) removes
  // them.
  Engine->KillAll();
  ASSERT_EQ(Engine->Count(), 2);
  for (int I = 0; I < 2; ++I) EXPECT_EQ(Engine->Sprites.Items(I)->Id, wv::MaxInt);
  AddProbe(4);
  Engine->Clear(false);
  EXPECT_EQ(Engine->Count(), 2);
  Engine->Clear(true);
  EXPECT_EQ(Engine->Count(), 0);
}

TEST_F(EngineTest, DestructionFreesEverySpriteEvenMaxInt) {
  TProbe* Immune = AddProbe(0);
  Immune->SetId(wv::MaxInt);
  const auto Life = Immune->LifeToken();
  // The token was taken beforehand because the raw pointer is useless after this.
  Engine.reset();
  EXPECT_TRUE(Life.expired());
}

// ---------------------------------------------------------------------------
// Alpha preparation and the three drawing modes

constexpr TPixel kMagenta = ColorToPixel(platform::clFuchsia);  // alpha 0

// Two 2x2 frames side by side; frame 1 holds the colours the tests look at.
TBitmap TwoFrameSheet(int Depth) {
  TBitmap B(4, 2, Depth);
  // In reading order: the magenta key, red, green and a mixed colour. Colours have red in the
  // lowest byte, so 0x0000FF is red. Without a second argument ColorToPixel gives alpha 0.
  const TPixel Frame1[4] = {kMagenta, ColorToPixel(0x0000FF), ColorToPixel(0x00FF00),
                            ColorToPixel(0xC89664)};
  for (int Y = 0; Y < 2; ++Y) {
    for (int X = 0; X < 2; ++X) {
      // Frame 0 is one flat colour that occurs nowhere in frame 1, so drawing the wrong frame
      // cannot pass unnoticed.
      B.ScanLine(Y)[X] = ColorToPixel(0x123456);
      B.ScanLine(Y)[X + 2] = Frame1[Y * 2 + X];
    }
  }
  return B;
}

TSprite* AddSheet(TSpriteEngine& Engine, const TBitmap& Sheet, int X, int Y) {
  auto* S = new TSprite(Sheet, 2, 2);
  // First and last frame are both 1, so the sprite shows the right half of the sheet.
  S->SetAnimation(1, 1, 0, 0, false);
  // A negative X leaves the sprite never positioned, a state that the drawing modes treat
  // differently.
  if (X >= 0) S->SetPosition(X, Y);
  Engine.Add(S);
  return S;
}

TEST_F(EngineTest, AddPreparesA24BitSheetForAlpha) {
  TSprite* S = AddSheet(*Engine, TwoFrameSheet(24), 1, 1);
  EXPECT_EQ(S->Sheet.BitDepth(), 32);
  EXPECT_TRUE(S->UseAlpha);
  EXPECT_EQ(S->Blend.AlphaFormat, 1);
  EXPECT_TRUE(S->Sheet.Transparent);
  EXPECT_EQ(S->Sheet.TransparentColor, platform::clFuchsia);
  EXPECT_EQ(S->Canvas, &Screen.Canvas());
  EXPECT_TRUE(S->HasCanvas);
  EXPECT_EQ(S->Bounds, (TRect{0, 0, kW, kH}));
  EXPECT_EQ(S->List, &Engine->Sprites);
  // Frame 1 starts at column 2 of the sheet, so this is its top left pixel.
  EXPECT_EQ(S->Sheet.Pixel(2, 0), 0u);  // magenta: black, alpha 0
  EXPECT_EQ(S->Sheet.Pixel(3, 0), ColorToPixel(0x0000FF, 255));
  EXPECT_EQ(S->Sheet.Pixel(2, 1), ColorToPixel(0x00FF00, 255));
  EXPECT_EQ(S->Sheet.Pixel(3, 1), ColorToPixel(0xC89664, 255));
  // Frame 0 is prepared as well: the conversion covers the whole sheet, not just the frame on
  // show.
  EXPECT_EQ(S->Sheet.Pixel(0, 0), ColorToPixel(0x123456, 255));

  // An empty sheet must pass through the same preparation and stay empty.
  TSprite* Empty = AddSheet(*Engine, TBitmap(), 0, 0);
  EXPECT_TRUE(Empty->Sheet.Empty());
}

TEST(EnginePreparation, KeyToAlphaThenPremultiplyWithTruncation) {
  // Each row follows one pixel through both steps: as stored, after keying, after premultiplying.
  // Keying compares the whole pixel including its alpha byte, and whatever is not the key becomes
  // opaque.
  struct {
    int Depth;
    TPixel Stored, Keyed, Premultiplied;
  } const Cases[] = {
      {32, 0x00FF00FF, 0x00FF00FF, 0x00000000},  // the key: stays transparent
      {32, 0x80FF00FF, 0xFFFF00FF, 0xFFFF00FF},  // key colour with alpha: not the key
      {32, 0x00FF00FE, 0xFFFF00FE, 0xFFFF00FE}, {32, 0x12345678, 0xFF345678, 0xFF345678},
      {24, 0x7FFF00FF, 0x00FF00FF, 0x00000000},  // conversion clears the alpha byte first
      {24, 0x7F102030, 0xFF102030, 0xFF102030},
  };
  for (const auto& C : Cases) {
    TBitmap B(1, 1, C.Depth);
    B.ScanLine(0)[0] = C.Stored;
    wv::MakeAlphaFromKey(B, platform::clFuchsia);
    EXPECT_EQ(B.BitDepth(), 32);
    EXPECT_EQ(B.Pixel(0, 0), C.Keyed) << std::hex << C.Stored;
    wv::PremultiplyAlpha(B);
    EXPECT_EQ(B.Pixel(0, 0), C.Premultiplied) << std::hex << C.Stored;
  }

  // Each colour byte becomes byte * alpha / 255, rounded down. With alpha 0xFE, 0x01 gives 254 /
  // 255, so 0, and 0xFE gives 253.004, so 0xFD. With alpha 0x80, 200 becomes 100 (0x64).
  const std::pair<TPixel, TPixel> Premultiplied[] = {{0xFEFF01FE, 0xFEFE00FD},
                                                     {0x80C86432, 0x80643219},
                                                     {0x00FFFFFF, 0},
                                                     {0x01FFFFFF, 0x01010101}};
  for (const auto& [Stored, Want] : Premultiplied) {
    TBitmap B(1, 1, 32);
    B.ScanLine(0)[0] = Stored;
    wv::PremultiplyAlpha(B);
    EXPECT_EQ(B.Pixel(0, 0), Want) << std::hex << Stored;
  }
  TBitmap Flat(1, 1, 24);
  Flat.ScanLine(0)[0] = 0x00FFFFFF;
  wv::PremultiplyAlpha(Flat);  // only 32-bit sheets carry alpha
  EXPECT_EQ(Flat.Pixel(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(Flat.BitDepth(), 24);

  TBitmap Empty;
  wv::MakeAlphaFromKey(Empty, platform::clFuchsia);
  wv::PremultiplyAlpha(Empty);
  EXPECT_TRUE(Empty.Empty());
}

TEST_F(EngineTest, NewKeyColourReachesEverySheetButNotItsAlpha) {
  TSprite* S = AddSheet(*Engine, TwoFrameSheet(24), 0, 0);
  Engine->SetTransparentColor(0x00FF00);
  EXPECT_EQ(Engine->TransparentColor, 0x00FF00u);
  EXPECT_EQ(S->Sheet.TransparentColor, 0x00FF00u);
  EXPECT_EQ(S->Sheet.Pixel(2, 1), ColorToPixel(0x00FF00, 255));  // prepared at Add
  // A sheet added after the change is prepared with the new key: green is cleared, while magenta
  // is now an ordinary opaque colour.
  TSprite* Later = AddSheet(*Engine, TwoFrameSheet(24), 0, 0);
  EXPECT_EQ(Later->Sheet.Pixel(2, 1), 0u);  // green is the key now
  EXPECT_EQ(Later->Sheet.Pixel(2, 0), ColorToPixel(platform::clFuchsia, 255));
}

TEST_F(EngineTest, A32BitSheetKeepsItsPixelsAndIsDrawnByColourKey) {
  TBitmap Sheet = TwoFrameSheet(32);
  Sheet.ScanLine(1)[3] = ColorToPixel(0xC89664, 0);  // a colour with alpha 0 is still copied
  Sheet.ScanLine(1)[2] = ColorToPixel(platform::clFuchsia, 255);  // the key, whatever its alpha
  // Copied before the sheet is added, to prove that Add leaves 32-bit pixels alone.
  const TBitmap Original = Sheet;
  TSprite* S = AddSheet(*Engine, Sheet, 3, 4);
  EXPECT_FALSE(S->UseAlpha);
  EXPECT_EQ(S->Blend.AlphaFormat, 1);
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 4; ++X) EXPECT_EQ(S->Sheet.Pixel(X, Y), Original.Pixel(X, Y));

  Engine->DrawAll();
  std::vector<TPixel> Expected(kW * kH, kBack);
  // The sprite stands at 3,4, so the right column of its frame lands in column 4. Both pixels of
  // the left column are the key and leave the background. The copied pixels bring their own alpha
  // byte, here 0, along with the colour.
  Expected[4 * kW + 4] = ColorToPixel(0x0000FF);
  Expected[5 * kW + 4] = ColorToPixel(0xC89664, 0);
  EXPECT_EQ(Pixels(), Expected);
}

// The expected screen after drawing frame 1 of the 24-bit sheet at (X, Y).
struct TModeCase {
  const char* Name;
  bool Transparent;
  uint8_t Alpha;
  int X, Y;  // -1: never positioned
  // Pixels of frame 1 as they should land, in reading order; 0 means "left as it was"
  // except in the plain copy, where it is the black of a cleared key pixel.
  std::vector<TPixel> Landed;
};

uint8_t Blend(uint8_t S, uint8_t D, uint8_t K) {
  // Rounds to nearest. Red 255 over the background's 0x60 (96) at strength 127 gives 127 + 48.19,
  // so 175.
  return uint8_t(std::lround(S * K / 255.0 + D * (1 - K / 255.0)));
}

TPixel BlendPixel(TPixel S, TPixel D, uint8_t K) {
  // Blends all four bytes alike, alpha included; 255 over 255 stays 255 at any strength.
  TPixel Out = 0;
  for (int Shift = 0; Shift < 32; Shift += 8)
    Out |= TPixel(Blend(uint8_t(S >> Shift), uint8_t(D >> Shift), K)) << Shift;
  return Out;
}

TEST_F(EngineTest, DrawingModesPixelByPixel) {
  const TPixel Red = ColorToPixel(0x0000FF, 255);
  const TPixel Green = ColorToPixel(0x00FF00, 255);
  const TPixel Other = ColorToPixel(0xC89664, 255);
  const TModeCase Cases[] = {
      {"plain copy shows black for magenta", false, 255, 5, 1, {0, Red, Green, Other}},
      {"plain copy of a never-positioned sprite paints nothing", false, 255, -1, -1, {}},
      {"alpha 255 leaves the key out", true, 255, 5, 1, {kBack, Red, Green, Other}},
      {"never-positioned alpha sprite lands at 0,0", true, 255, -1, -1, {kBack, Red, Green, Other}},
      {"alpha 127",
       true,
       127,
       0,
       6,
       {kBack, BlendPixel(Red, kBack, 127), BlendPixel(Green, kBack, 127),
        BlendPixel(Other, kBack, 127)}},
      {"alpha 0 changes nothing", true, 0, 2, 2, {kBack, kBack, kBack, kBack}},
  };
  for (const TModeCase& C : Cases) {
    Engine->Clear(true);
    // The sprite is added with transparency on, and the case's own setting comes only after that.
    // The switch must therefore reach sheets already in the list, not just later ones.
    Engine->SetTransparent(true);
    FillScreen(kBack);
    TSprite* S = AddSheet(*Engine, TwoFrameSheet(24), C.X, C.Y);
    S->SetAlpha(C.Alpha);
    Engine->SetTransparent(C.Transparent);
    EXPECT_EQ(S->Sheet.Transparent, C.Transparent);
    Engine->DrawAll();

    std::vector<TPixel> Expected(kW * kH, kBack);
    // A never-positioned sprite is expected at 0,0 if it paints at all; for the plain copy the
    // list of landed pixels is empty, so the whole screen must stay as it was.
    const int X0 = std::max(C.X, 0);
    const int Y0 = std::max(C.Y, 0);
    for (size_t I = 0; I < C.Landed.size(); ++I)
      Expected[size_t(Y0 + int(I) / 2) * kW + size_t(X0 + int(I) % 2)] = C.Landed[I];
    const std::vector<TPixel> Got = Pixels();
    for (size_t I = 0; I < Got.size(); ++I) {
      for (int Shift = 0; Shift < 32; Shift += 8) {
        // Compared byte by byte with a tolerance of 1, as the blend above rounds to nearest and
        // the drawing may round another way.
        EXPECT_NEAR(int((Got[I] >> Shift) & 0xFF), int((Expected[I] >> Shift) & 0xFF), 1)
            << C.Name << " at " << I % kW << "," << I / kW;
      }
    }
  }
}

TEST_F(EngineTest, OutlinesComeAndGoWithTheSwitch) {
  // The one-pixel background repaints the whole area in each pass. Without it the outlines of the
  // second paint would still be on the screen in the third, which must equal the first.
  Engine->Background = TBitmap(1, 1, 24);
  Engine->Background.ScanLine(0)[0] = kBack;
  Engine->HasBackground = true;
  TSprite* Hidden = AddSheet(*Engine, TwoFrameSheet(24), 0, 0);
  Hidden->Hide();
  AddSheet(*Engine, TwoFrameSheet(24), 3, 2);
  TSprite* Wide = AddSheet(*Engine, TwoFrameSheet(24), 4, 4);
  Wide->FrameWidth = 4;
  Wide->FrameHeight = 3;
  // Positioned again after the size change, because the outline is expected to follow the new 4 by
  // 3 frame, from 4,4 to 8,7.
  Wide->SetPosition(4, 4);
  Engine->DrawAll();
  const std::vector<TPixel> Plain = Pixels();

  Engine->ShowBounds = true;
  Engine->DrawAll();
  TBitmap Expected(kW, kH, 32);
  std::copy(Plain.begin(), Plain.end(), Expected.Pixels());
  Expected.Canvas().DrawFocusRect(TRect{0, 0, 2, 2});  // hidden sprites are outlined too
  Expected.Canvas().DrawFocusRect(TRect{3, 2, 5, 4});
  Expected.Canvas().DrawFocusRect(TRect{4, 4, 8, 7});
  EXPECT_EQ(Pixels(), std::vector<TPixel>(Expected.Pixels(), Expected.Pixels() + kW * kH));

  Engine->ShowBounds = false;
  Engine->DrawAll();
  EXPECT_EQ(Pixels(), Plain);
}

TEST_F(EngineTest, BackgroundIsStretchedOverTheArea) {
  wvtest::TempDirFixture Dir;
  // Red and green above, blue and white below. Stretched over 8 by 8, each source pixel covers a 4
  // by 4 block, so the colour changes at 4 both ways.
  Dir.Write("bg.bmp", wvtest::MakeBmp24(2, 2, [](int X, int Y) {
              return Y == 0 ? (X == 0 ? 0x0000FFu : 0x00FF00u) : (X == 0 ? 0xFF0000u : 0xFFFFFFu);
            }));
  Engine->LoadBackground("bg.bmp");
  EXPECT_TRUE(Engine->HasBackground);
  Engine->DrawAll();
  for (int Y = 0; Y < kH; ++Y) {
    for (int X = 0; X < kW; ++X) {
      const uint32_t Want =
          Y < 4 ? (X < 4 ? 0x0000FFu : 0x00FF00u) : (X < 4 ? 0xFF0000u : 0xFFFFFFu);
      EXPECT_EQ(platform::PixelToColor(Screen.Pixel(X, Y)), Want) << X << "," << Y;
    }
  }

  // An empty background paints nothing, so the stretched picture has to be wiped by hand before
  // the check.
  FillScreen(kBack);
  Engine->LoadBackground("missing.bmp");  // replaces it by an empty one, which paints nothing
  EXPECT_TRUE(Engine->HasBackground);
  EXPECT_TRUE(Engine->Background.Empty());
  Engine->DrawAll();
  EXPECT_EQ(Pixels(), std::vector<TPixel>(kW * kH, kBack));
  // A missing file is passed over in silence; only the unsupported format below brings a message
  // box.
  EXPECT_TRUE(App.Messages().empty());

  Dir.Write("bg.gif", "GIF89a");
  Engine->LoadBackground("bg.gif");
  ASSERT_EQ(App.Messages().size(), 1u);
  EXPECT_EQ(App.Messages()[0].Text, "Format non supporté !");
  EXPECT_EQ(App.Messages()[0].Caption, "Erreur Format");
}

// ---------------------------------------------------------------------------
// Frame rate

TEST_F(EngineTest, FrameRateCountsPassesOfTheLastClosedWindow) {
  Engine->DrawAll();  // opens the first window
  EXPECT_EQ(Engine->Fps(), 0);
  // With the opening pass these make five passes, at 0, 10, 20, 500 and 999 ms. The pass at 1000
  // ms closes the window, and the reported rate is one less than the passes in it: 4. The next
  // window holds one pass and reports 0, with no scaling for its 1500 ms.
  for (int Ms : {10, 20, 500, 999}) {
    App.Clock().Set(1000000 + uint64_t(Ms));
    Engine->DrawAll();
  }
  EXPECT_EQ(Engine->Fps(), 0);  // still the first second
  App.Clock().Set(1001000);
  Engine->DrawAll();  // closes a window of 5 passes
  EXPECT_EQ(Engine->Fps(), 4);
  App.Clock().Set(1002500);
  Engine->DrawAll();  // a window of one pass
  EXPECT_EQ(Engine->Fps(), 0);
}

TEST_F(EngineTest, FrameRateWindowSurvivesTheTickCountWrapping) {
  // This start lies 256 ms before the 32-bit tick count wraps, and the clock is set 100 ms past
  // the wrap. The difference has to be taken in 32 bits to come out as 356 ms, which keeps the
  // window open: the frame is counted and no rate is published.
  wv::FpsWindowStart = 0xFFFFFF00u;
  wv::FpsFrames = 3;
  App.Clock().Set((uint64_t(1) << 32) + 100);  // 356 ms after the window opened
  wv::FpsTick();
  EXPECT_EQ(wv::FpsFrames, 4);
  EXPECT_EQ(wv::LastFps, 0);
}

TEST_F(EngineTest, FrameRateTextShowsZeroDuringTheFirstSecond) {
  Engine->ShowFps = true;
  Engine->DrawAll();
  // The 8 by 8 screen is too small to compare the text on, so a larger pair of bitmaps is used.
  // Both get the same fill, so the text is the only thing that could differ.
  TBitmap Expected(kW * 10, kH * 4, 32);
  TBitmap Got(kW * 10, kH * 4, 32);
  Got.Canvas().FillRect(TRect{0, 0, kW * 10, kH * 4});
  Expected.Canvas().FillRect(TRect{0, 0, kW * 10, kH * 4});
  Engine->SetCanvas(&Got.Canvas());
  App.Clock().Advance(500);
  Engine->DrawAll();
  Expected.Canvas().TextOut(5, 5, "FPS : 0");
  for (int Y = 0; Y < Got.Height(); ++Y)
    for (int X = 0; X < Got.Width(); ++X)
      ASSERT_EQ(Got.Pixel(X, Y), Expected.Pixel(X, Y)) << X << "," << Y;
}

// ---------------------------------------------------------------------------
// Audio device

TEST(EngineAudio, ErrorNamesByCode) {
  // The table runs without a gap from -2 to 46, with two far-off codes added. Codes that have no
  // name must give an empty string, so the holes are listed as deliberately as the names.
  const std::pair<int, const char*> Cases[] = {
      {-2, ""},
      {-1, "BASS_ERROR_UNKNOWN"},
      {0, "BASS_OK"},
      {1, "BASS_ERROR_MEM"},
      {2, "BASS_ERROR_FILEOPEN"},
      {3, "BASS_ERROR_DRIVER"},
      {4, "BASS_ERROR_BUFLOST"},
      {5, "BASS_ERROR_HANDLE"},
      {6, "BASS_ERROR_FORMAT"},
      {7, "BASS_ERROR_POSITION"},
      {8, "BASS_ERROR_INIT"},
      {9, "BASS_ERROR_START"},
      {10, ""},
      {11, ""},
      {12, ""},
      {13, ""},
      {14, "BASS_ERROR_ALREADY"},
      {15, ""},
      {16, ""},
      {17, ""},
      {18, "BASS_ERROR_NOCHAN"},
      {19, "BASS_ERROR_ILLTYPE"},
      {20, "BASS_ERROR_ILLPARAM"},
      {21, "BASS_ERROR_NO3D"},
      {22, "BASS_ERROR_NOEAX"},
      {23, "BASS_ERROR_DEVICE"},
      {24, "BASS_ERROR_NOPLAY"},
      {25, "BASS_ERROR_FREQ"},
      {26, ""},
      {27, "BASS_ERROR_NOTFILE"},
      {28, ""},
      {29, "BASS_ERROR_NOHW"},
      {30, ""},
      {31, "BASS_ERROR_EMPTY"},
      {32, "BASS_ERROR_NONET"},
      {33, "BASS_ERROR_CREATE"},
      {34, "BASS_ERROR_NOFX"},
      {35, ""},
      {36, ""},
      {37, "BASS_ERROR_NOTAVAIL"},
      {38, "BASS_ERROR_DECODE"},
      {39, "BASS_ERROR_DX"},
      {40, "BASS_ERROR_TIMEOUT"},
      {41, "BASS_ERROR_FILEFORM"},
      {42, "BASS_ERROR_SPEAKER"},
      {43, "BASS_ERROR_VERSION"},
      {44, "BASS_ERROR_CODEC"},
      {45, "BASS_ERROR_ENDED"},
      {46, ""},
      {1000, ""},
      {-1000, ""},
  };
  for (const auto& [Code, Name] : Cases) EXPECT_EQ(wv::BassErrorName(Code), Name) << Code;
}

TEST(EngineAudio, DeviceThatCannotBeOpenedShowsTheErrorAndEndsTheProgram) {
  platform::THeadlessApp App;  // selects the manual output
  // Has to come after the application object, whose construction would otherwise put the manual
  // output back.
  platform::audio::SelectOutput(platform::audio::TOutputKind::Unavailable);
  platform::TBitmap Screen(4, 4, 32);
  try {
    // The constructor opens the audio device. When that fails it shows the box and throws THalt,
    // so the next line is reached only if the failure went unnoticed.
    TSpriteEngine Engine(&Screen.Canvas(), TRect{0, 0, 4, 4});
    ADD_FAILURE() << "the engine came into being without a device";
  } catch (const platform::THalt& H) {
    EXPECT_EQ(H.ExitCode, 1);
  }
  ASSERT_EQ(App.Messages().size(), 1u);
  EXPECT_EQ(App.Messages()[0].Text, "Erreur : BASS_ERROR_DEVICE");
  EXPECT_EQ(App.Messages()[0].Caption, "Erreur");
  // The choice of output outlives this test, so it is put back for the tests that run after it in
  // the same process.
  platform::audio::SelectOutput(platform::audio::TOutputKind::Manual);
}

TEST(EngineAudio, FailedVolumeIsShownAndTheProgramGoesOn) {
  platform::THeadlessApp App;
  wv::TBASS Device(-1, 44100, 0, nullptr);
  EXPECT_TRUE(App.Messages().empty());
  // A refused volume shows one box and returns normally, in contrast to a device that cannot be
  // opened.
  Device.SetVolume(2.0f);
  ASSERT_EQ(App.Messages().size(), 1u);
  EXPECT_EQ(App.Messages()[0].Text, "Erreur : BASS_ERROR_ILLPARAM");
  EXPECT_EQ(App.Messages()[0].Caption, "Erreur");
  Device.SetVolume(0.5f);
  // Still one message: the valid volume was accepted, and the earlier error was not shown again.
  EXPECT_EQ(App.Messages().size(), 1u);
}

}  // namespace
