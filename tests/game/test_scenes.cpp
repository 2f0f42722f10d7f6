// The menu and playfield scenes, the status bar and the Esc key, driven through the
// headless application exactly as the program runs the form.
//
// Most tests run in a folder of stand-in media: every image is one solid colour of
// its own, so a sprite's sheet tells which file it was made from, and the two pieces
// of music are short tones, so their playing state can be observed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Fixtures.h"
#include "actors/uDog.h"
#include "actors/uDuck.h"
#include "backends/headless/Headless.h"
#include "engine/uSprite.h"
#include "game/uGameDEF.h"
#include "game/uMain.h"
#include "sprites/uExplosion.h"
#include "sprites/uGround.h"
#include "sprites/uSign.h"
#include "sprites/uSpriteText.h"
#include "sprites/uSpriteXY.h"
#include "testkit/Mp3Encoder.h"

namespace {

using wv::TSprite;

struct TScreenSize {
  int W;
  int H;
};

// GoogleTest appends this to each test's name and accepts only letters, digits and underscores
// there, so the sizes are joined by an x, as in 1024x768.
std::string SizeName(const ::testing::TestParamInfo<TScreenSize>& Info) {
  return std::to_string(Info.param.W) + "x" + std::to_string(Info.param.H);
}

// A stand-in image: its sheet is wide enough for every frame the game shows of it.
struct TStandInImage {
  // SetUp multiplies the catalogue's frame width by Columns to get the sheet's width. The menu
  // shows duck frames up to 11, so a duck sheet needs 12 columns: 912 by 74 pixels.
  const wv::TPictureFile& Picture;
  int Columns;

  std::string Name() const { return std::string(wv::media::NameInFolder(Picture.FileName)); }
};

namespace media = wv::media;

// clang-format off
constexpr TStandInImage kImages[] = {
    {media::Menu, 1},    {media::BlackDuck, 12}, {media::BrownDuck, 12}, {media::LetterW, 1},
    {media::LetterI, 1}, {media::LetterS, 1},    {media::LetterP, 1},    {media::LetterV, 1},
    {media::LetterR, 1}, {media::LetterE, 1},    {media::Ground, 1},     {media::Grass, 1},
    {media::Tree, 1},    {media::Bush, 1},       {media::Bar, 1},        {media::Shell, 1},
    {media::GaugeSlot, 1}, {media::KillMarker, 1},
};
// clang-format on

// Distinct, never the key colour, never the form's colour.
platform::TColor StandInColor(size_t Index) {
  // Each step adds 5, 3 and 1 to the three bytes. The last of the 18 images, index 17, gets
  // 0x757371, so no byte overflows into the next and all colours differ. A longer image table must
  // keep to that.
  return 0x204060 + platform::TColor(Index) * 0x050301;
}

// One second of a quiet tone as an MP3 file, made once for the whole run.
const std::string& ToneMp3() {
  static const std::string Bytes = [] {
    const std::vector<uint8_t> Mp3 =
        testkit::EncodeMp3(testkit::Tone(1.0, 44100, 1, 0.09), {.Channels = 1, .Kbps = 64});
    return std::string(Mp3.begin(), Mp3.end());
  }();
  return Bytes;
}

// Each TEST_P below runs once per screen size. The tests read sprites straight from the engine's
// list and identify them by class, id or frame size, and by colour where the source file matters.
class SceneTest : public ::testing::TestWithParam<TScreenSize> {
 protected:
  void SetUp() override {
    // The index ties a picture to its colour here, and FileOf searches the same table to get back
    // from the colour to the name. All files must be written before CreateForm, because creating
    // the form already builds the menu from them.
    for (size_t I = 0; I < std::size(kImages); ++I) {
      const TStandInImage& Image = kImages[I];
      const platform::TColor Color = StandInColor(I);
      Media.Write(
          "MEDIA/GFX/" + Image.Name(),
          wvtest::MakeBmp24(Image.Picture.FrameWidth * Image.Columns, Image.Picture.FrameHeight,
                            [Color](int, int) { return Color; }));
    }
    for (const char* Music : {media::IntroMusic, media::GameOverMusic})
      Media.Write("MEDIA/SND/" + std::string(media::NameInFolder(Music)), ToneMp3());
    App = std::make_unique<platform::THeadlessApp>(GetParam().W, GetParam().H);
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use the form
    // and the engine without checking them again.
    ASSERT_NE(App->CreateForm(wv::DuckForm), nullptr);
    ASSERT_NE(wv::SpriteEngine, nullptr);
  }

  // Ends the application while the media folder still exists. The screen-change test has already
  // emptied the pointer by then, and resetting an empty one does nothing.
  void TearDown() override { App.reset(); }

  wv::TDuckForm& Form() { return *wv::DuckForm; }
  // The area starts at 0,0, so its right and bottom edges equal the screen's width and height, and
  // the expected positions can be worked out from them.
  int32_t R() const { return wv::SpriteEngine->Area.Right; }
  int32_t B() const { return wv::SpriteEngine->Area.Bottom; }

  // The live sprites of the engine's list that match, in list order.
  static std::vector<TSprite*> Live(const std::function<bool(const TSprite&)>& Match) {
    // Sprites marked Dead may still be listed until a purge, so they are left out. The pointers do
    // not own anything and must not be used after a tick that could free their sprites.
    std::vector<TSprite*> Found;
    for (int32_t I = 0; I < wv::SpriteEngine->Count(); ++I) {
      TSprite* Sprite = wv::SpriteEngine->Sprites.Items(I);
      if (!Sprite->Dead && Match(*Sprite)) Found.push_back(Sprite);
    }
    return Found;
  }
  // Many scene pieces are plain sprites without a class of their own, so the frame size has to
  // identify them. Different pieces of one size would be mixed, which is why callers also check
  // the count or the file.
  static std::vector<TSprite*> OfSize(int32_t W, int32_t H) {
    return Live([=](const TSprite& S) { return S.FrameWidth == W && S.FrameHeight == H; });
  }
  template <class T>
  static std::vector<TSprite*> OfKind() {
    return Live([](const TSprite& S) { return dynamic_cast<const T*>(&S) != nullptr; });
  }
  static std::vector<TSprite*> WithId(int32_t Id) {
    return Live([=](const TSprite& S) { return S.Id == Id; });
  }

  // The stand-in file a sprite's sheet was read from, "" for an empty sheet.
  static std::string FileOf(const TSprite& Sprite) {
    if (Sprite.Sheet.Empty()) return "";
    const platform::TColor Color = platform::PixelToColor(Sprite.Sheet.Pixel(0, 0));
    for (size_t I = 0; I < std::size(kImages); ++I) {
      if (StandInColor(I) == Color) return kImages[I].Name();
    }
    return "?";
  }

  static std::vector<std::pair<int32_t, int32_t>> Positions(const std::vector<TSprite*>& List) {
    std::vector<std::pair<int32_t, int32_t>> P;
    P.reserve(List.size());
    for (const TSprite* S : List) P.emplace_back(S->X, S->Y);
    return P;
  }

  // Works only from the menu, where a left press starts a game. The assertion ends just this
  // helper, not the test that called it.
  void StartOneDuckGame() {
    App->MouseDown(platform::TShiftState{.Left = true});
    ASSERT_EQ(Form().State, wv::gsRoundIntro);
  }

  // Ticks until the form reaches State; fails after a generous bound.
  void TickUntil(uint8_t State) {
    // The state is looked at before each tick, so nothing is ticked if it is already right, and
    // again after the loop, so reaching it on the very last tick still counts.
    for (int I = 0; I < 5000 && Form().State != State; ++I) App->Tick();
    ASSERT_EQ(Form().State, State);
  }

  // Declared before App, so the folder outlives the application even when a test ends early.
  wvtest::TempDirFixture Media;
  std::unique_ptr<platform::THeadlessApp> App;
};

INSTANTIATE_TEST_SUITE_P(Scene, SceneTest,
                         ::testing::Values(TScreenSize{1024, 768}, TScreenSize{1920, 1080}),
                         SizeName);

// ---------------------------------------------------------------------------
// Start-up and the menu

TEST_P(SceneTest, StartUpShowsTheMenuWithTheCursorAndAHiddenScoreBox) {
  EXPECT_EQ(Form().State, wv::gsMenu);
  EXPECT_EQ(wv::SpriteEngine->Area.Right, GetParam().W);
  EXPECT_EQ(wv::SpriteEngine->Area.Bottom, GetParam().H);

  // The cursor and the score text carry this id and outlive the scenes. The Esc test below finds
  // the same two after a game has been cleared away.
  const std::vector<TSprite*> Spared = WithId(wv::MaxInt);
  ASSERT_EQ(Spared.size(), 2u);
  ASSERT_NE(wv::GameCursor, nullptr);
  EXPECT_EQ(wv::GameCursor->Id, wv::MaxInt);
  EXPECT_EQ(wv::GameCursor->Z, 8);

  wv::TSpriteText* Score = Form().ScoreText;
  ASSERT_NE(Score, nullptr);
  EXPECT_EQ(Score->Id, wv::MaxInt);
  EXPECT_FALSE(Score->Visible);
  // The box must have the size of this template text. It is measured through a second text sprite
  // because the width in pixels depends on the font. The check for a width above zero keeps two
  // empty boxes from passing as equal.
  const wv::TSpriteText Template("SCORE : XXXXXXXXXXXX", 0, 0, platform::clWhite);
  EXPECT_GT(Template.FrameWidth, 0);
  EXPECT_EQ(Score->FrameWidth, Template.FrameWidth);
  EXPECT_EQ(Score->FrameHeight, Template.FrameHeight);
  EXPECT_EQ(Score->Color, platform::clWhite);

  EXPECT_TRUE(Form().IntroMusic->IsPlaying());
  EXPECT_FALSE(Form().GameOverMusic->IsPlaying());
}

TEST_P(SceneTest, MenuBannerSlidesAlongXBelowTheMiddle) {
  const std::vector<TSprite*> Banners = OfSize(236, 81);
  ASSERT_EQ(Banners.size(), 1u);
  const auto* Banner = dynamic_cast<const wv::TSpriteXY*>(Banners[0]);
  ASSERT_NE(Banner, nullptr);
  EXPECT_EQ(FileOf(*Banner), "Menu.bmp");
  // At 1024 by 768 the banner starts at X 276 and Y 667 and slides right as far as 512. No tick
  // has run yet, so it still stands at the lower end of its range.
  EXPECT_EQ(Banner->X, R() / 2 - 236);
  EXPECT_EQ(Banner->Y, B() - 81 - 20);
  EXPECT_EQ(Banner->Axis, 0);
  EXPECT_EQ(Banner->Range, 236);
  EXPECT_EQ(Banner->Velocity, 1);
  EXPECT_EQ(Banner->MinPos, Banner->X);
  EXPECT_EQ(Banner->MaxPos, Banner->X + 236);
  EXPECT_EQ(Banner->Frame, 0);
  EXPECT_EQ(Banner->Z, -1);
  EXPECT_EQ(Banner->Id, -1);
}

TEST_P(SceneTest, MenuCornerDucksStandInTheirCornersFlapping) {
  struct TCorner {
    const char* File;
    int32_t X, Y, First;
  };
  // The left ducks cycle through frames 6 to 8 and the right ones through 9 to 11. At 1024 by 768
  // the right column is at X 948 and the lower row at Y 694. The table follows the order of the
  // sprite list.
  const TCorner Expected[] = {
      {"BlackDuck.bmp", 0, 0, 6},
      {"BlackDuck.bmp", R() - 76, 0, 9},
      {"BrownDuck.bmp", 0, B() - 74, 6},
      {"BrownDuck.bmp", R() - 76, B() - 74, 9},
  };
  const std::vector<TSprite*> Ducks = OfSize(76, 74);
  ASSERT_EQ(Ducks.size(), std::size(Expected));
  for (size_t I = 0; I < Ducks.size(); ++I) {
    SCOPED_TRACE("corner duck " + std::to_string(I));
    const TSprite& Duck = *Ducks[I];
    EXPECT_EQ(FileOf(Duck), Expected[I].File);
    EXPECT_EQ(Duck.X, Expected[I].X);
    EXPECT_EQ(Duck.Y, Expected[I].Y);
    EXPECT_EQ(Duck.FirstFrame, Expected[I].First);
    EXPECT_EQ(Duck.LastFrame, Expected[I].First + 2);
    EXPECT_EQ(Duck.AnimStep, 1);
    EXPECT_EQ(Duck.AnimDelay, 5);
    EXPECT_TRUE(Duck.PingPong);
    EXPECT_EQ(Duck.Z, -1);
    EXPECT_EQ(Duck.Id, -1);
  }
}

TEST_P(SceneTest, MenuTitleLettersSpellTheNameInTwoRows) {
  struct TLetter {
    const char* File;
    int32_t DX, DY;
  };
  const TLetter Expected[] = {
      {"W.bmp", -244, -229}, {"I.bmp", -122, -214}, {"S.bmp", 0, -229}, {"P.bmp", 122, -214},
      {"V.bmp", -244, -29},  {"I.bmp", -122, -39},  {"R.bmp", 0, -29},  {"E.bmp", 122, -44},
  };
  // Before the first tick the list still holds the letters in their order of creation.
  const std::vector<TSprite*> Letters = OfSize(122, 148);
  ASSERT_EQ(Letters.size(), std::size(Expected));
  for (size_t I = 0; I < Letters.size(); ++I) {
    SCOPED_TRACE("letter " + std::to_string(I + 1));
    const auto* Letter = dynamic_cast<const wv::TSpriteXY*>(Letters[I]);
    ASSERT_NE(Letter, nullptr);
    EXPECT_EQ(FileOf(*Letter), Expected[I].File);
    EXPECT_EQ(Letter->X, R() / 2 + Expected[I].DX);
    EXPECT_EQ(Letter->Y, B() / 2 + Expected[I].DY);
    EXPECT_EQ(Letter->Axis, 1);
    EXPECT_EQ(Letter->Range, 15);
    EXPECT_EQ(Letter->Velocity, 1);
    EXPECT_EQ(Letter->MinPos, Letter->Y);
    EXPECT_EQ(Letter->MaxPos, Letter->Y + 15);
    EXPECT_EQ(Letter->Z, -1);
    EXPECT_EQ(Letter->Id, -1);
  }
}

TEST_P(SceneTest, MenuHoldsOnlyItsOwnSprites) {
  // Cursor, score text, banner, four ducks, eight letters.
  EXPECT_EQ(wv::SpriteEngine->Count(), 15);
  // SetUp writes no backdrop picture, yet the flag is still expected to be set.
  EXPECT_TRUE(wv::SpriteEngine->HasBackground);
}

// ---------------------------------------------------------------------------
// The playfield

TEST_P(SceneTest, PlayfieldGroundAndGrassCoverTheWidth) {
  Form().BuildField();
  std::vector<std::pair<int32_t, int32_t>> Tiles, Grass;
  // The bound includes the right edge itself. A width of 1024 takes 18 tiles, the last at 1020,
  // while 1920 is a multiple of 60 and takes 33, the last starting just off the screen.
  for (int32_t X = 0; X <= R(); X += 60) Tiles.emplace_back(X, B() - 105);
  for (int32_t X = 0; X <= R(); X += 115) Grass.emplace_back(X, B() - 105 - 69);

  const std::vector<TSprite*> Ground = OfKind<wv::TGround>();
  // Comparing whole position lists checks the number, the order and the spacing of the tiles
  // together, so a gap or a doubled tile would show.
  EXPECT_EQ(Positions(Ground), Tiles);
  for (const TSprite* Tile : Ground) {
    EXPECT_EQ(FileOf(*Tile), "Ground.bmp");
    EXPECT_EQ(Tile->Z, 0);
  }

  const std::vector<TSprite*> Blades = OfSize(115, 69);
  EXPECT_EQ(Positions(Blades), Grass);
  for (const TSprite* Blade : Blades) {
    EXPECT_EQ(FileOf(*Blade), "Grass.bmp");
    EXPECT_EQ(Blade->Z, 4);
    EXPECT_EQ(Blade->Id, -1);
  }
}

TEST(SceneField, TilesAndGrassCountsOnA1024WideScreen) {
  platform::THeadlessApp App(1024, 768);
  ASSERT_NE(App.CreateForm(wv::DuckForm), nullptr);
  wv::DuckForm->BuildField();
  std::vector<int32_t> TileX, GrassX;
  for (int32_t I = 0; I < wv::SpriteEngine->Count(); ++I) {
    const TSprite* S = wv::SpriteEngine->Sprites.Items(I);
    if (dynamic_cast<const wv::TGround*>(S)) TileX.push_back(S->X);
    if (S->FrameWidth == 115 && S->FrameHeight == 69) GrassX.push_back(S->X);
  }
  // The last tile is number 18 at 17 x 60 = 1020, as 1080 would be past the edge. The last grass
  // piece is number 9 at 8 x 115 = 920, as 1035 would be past it too.
  ASSERT_EQ(TileX.size(), 18u);
  EXPECT_EQ(TileX.front(), 0);
  EXPECT_EQ(TileX.back(), 1020);
  ASSERT_EQ(GrassX.size(), 9u);
  EXPECT_EQ(GrassX.back(), 920);
}

// A screen whose width is a multiple of the tile (or grass) width gets one more piece,
// starting exactly at the right edge.
TEST(SceneField, WidthThatIsAMultipleGetsAPieceAtTheRightEdge) {
  struct TCase {
    int W;
    int32_t Width;  // of the piece
    int32_t LastX;
  };
  // 1380 is a multiple of both widths, so it is tried for tiles and for grass: 24 tiles and 13
  // pieces of grass. 1200 gives 21 tiles and 1150 gives 11 pieces of grass.
  for (const TCase& C : {TCase{1200, 60, 1200}, TCase{1150, 115, 1150}, TCase{1380, 60, 1380},
                         TCase{1380, 115, 1380}}) {
    SCOPED_TRACE(std::to_string(C.W) + " wide, pieces " + std::to_string(C.Width));
    platform::THeadlessApp App(C.W, 700);
    ASSERT_NE(App.CreateForm(wv::DuckForm), nullptr);
    wv::DuckForm->BuildField();
    std::vector<int32_t> Xs;
    for (int32_t I = 0; I < wv::SpriteEngine->Count(); ++I) {
      const TSprite* S = wv::SpriteEngine->Sprites.Items(I);
      const bool Tile = dynamic_cast<const wv::TGround*>(S) != nullptr;
      const bool Grass = S->FrameWidth == 115 && S->FrameHeight == 69;
      if ((C.Width == 60 && Tile) || (C.Width == 115 && Grass)) Xs.push_back(S->X);
    }
    ASSERT_FALSE(Xs.empty());
    EXPECT_EQ(Xs.back(), C.LastX);
    EXPECT_EQ(int32_t(Xs.size()), C.LastX / C.Width + 1);
  }
}

TEST_P(SceneTest, PlayfieldTreeBushBarAndShotBox) {
  Form().BuildField();
  const std::vector<TSprite*> Trees = OfSize(146, 260);
  ASSERT_EQ(Trees.size(), 1u);
  EXPECT_EQ(FileOf(*Trees[0]), "Arbre.bmp");
  // The division drops the remainder, so at 1024 the tree stands at X 51. Its offset of 365 is its
  // height of 260 plus the 105 of ground, which puts its foot on the top of the ground.
  EXPECT_EQ(Positions(Trees), (std::vector<std::pair<int32_t, int32_t>>{{R() / 20, B() - 365}}));
  EXPECT_EQ(Trees[0]->Z, 2);

  const std::vector<TSprite*> Bushes = OfSize(90, 84);
  ASSERT_EQ(Bushes.size(), 1u);
  EXPECT_EQ(FileOf(*Bushes[0]), "Buisson.bmp");
  // The bush mirrors the tree's margin with its left edge, so at 1024 it starts at 973 and runs
  // past the right side of the screen. Its bottom is 42 pixels above the top of the ground.
  EXPECT_EQ(Positions(Bushes),
            (std::vector<std::pair<int32_t, int32_t>>{{R() - R() / 20, B() - 84 - 42 - 105}}));
  EXPECT_EQ(Bushes[0]->Z, 2);

  TSprite* Bar = Form().Bar;
  ASSERT_NE(Bar, nullptr);
  // Comparing lists of pointers shows both that there is exactly one sprite of this size and that
  // it is the one the form holds.
  EXPECT_EQ(OfSize(637, 95), std::vector<TSprite*>{Bar});
  EXPECT_EQ(FileOf(*Bar), "Barre.bmp");
  // 318 is half of 637 rounded down, so at 1024 the bar covers X 194 up to, but not including,
  // 831.
  EXPECT_EQ(Bar->X, R() / 2 - 318);
  EXPECT_EQ(Bar->Y, B() - 95);
  EXPECT_EQ(Bar->Z, 4);

  TSprite* Box = Form().ShotBox;
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(OfSize(42, 31), std::vector<TSprite*>{Box});
  EXPECT_EQ(Box->X, Bar->X + 21);
  EXPECT_EQ(Box->Y, Bar->Y + 46);
  EXPECT_EQ(Box->Z, 6);
}

TEST_P(SceneTest, PlayfieldScoreTextSitsInsideTheBarsRightEnd) {
  Form().BuildField();
  const TSprite* Bar = Form().Bar;
  const wv::TSpriteText* Score = Form().ScoreText;
  ASSERT_NE(Bar, nullptr);
  // The right edge is checked, not X, because the text box's width comes from the font. The box
  // ends 5 pixels short of the bar's right end.
  EXPECT_EQ(Score->X + Score->FrameWidth, Bar->X + 637 - 5);
  EXPECT_EQ(Score->Y, Bar->Y + 47);
  EXPECT_EQ(Score->Z, 6);
  EXPECT_TRUE(Score->Visible);
  EXPECT_EQ(Score->Text, "  ");

  // The game's own start sets the first score at once.
  Form().ShowMenu();
  EXPECT_FALSE(Score->Visible);
  StartOneDuckGame();
  EXPECT_TRUE(Score->Visible);
  EXPECT_EQ(Score->Text, "0");
}

// ---------------------------------------------------------------------------
// The status bar

TEST_P(SceneTest, ShotIconsFollowTheShotsLeft) {
  Form().BuildField();
  const TSprite* Box = Form().ShotBox;
  std::vector<TSprite*> Previous;
  for (int32_t Shots : {3, 2, 1, 0}) {
    SCOPED_TRACE("Shots " + std::to_string(Shots));
    Form().Shots = Shots;
    Form().ShowShots();
    // The old icons must be read here, before the tick below. ShowShots has only marked them dead,
    // and the purge in that tick frees them, after which these pointers would dangle.
    for (const TSprite* Old : Previous) EXPECT_TRUE(Old->Dead);
    const std::vector<TSprite*> Icons = WithId(wv::idShotIcon);
    std::vector<std::pair<int32_t, int32_t>> Expected;
    Expected.reserve(size_t(Shots));
    // Icons stand 10 pixels apart from 6 pixels inside the box: three shots give offsets 6, 16 and
    // 26, and no shots give an empty list.
    for (int32_t I = 0; I < Shots; ++I) Expected.emplace_back(Box->X + 6 + 10 * I, Box->Y + 5);
    EXPECT_EQ(Positions(Icons), Expected);
    for (const TSprite* Icon : Icons) {
      EXPECT_EQ(FileOf(*Icon), "Balle.bmp");
      EXPECT_EQ(Icon->FrameWidth, 5);
      EXPECT_EQ(Icon->FrameHeight, 11);
      EXPECT_EQ(Icon->Z, 7);
    }
    // The killed icons are gone after the next purge; only the new ones remain.
    App->Tick();
    int32_t Listed = 0;
    for (int32_t I = 0; I < wv::SpriteEngine->Count(); ++I) {
      // Unlike WithId this also counts dead sprites, so it shows that the old icons have really
      // left the list.
      Listed += wv::SpriteEngine->Sprites.Items(I)->Id == wv::idShotIcon;
    }
    EXPECT_EQ(Listed, Shots);
    Previous = Icons;
  }
}

TEST_P(SceneTest, ShotsFiredInAWaveEmptyTheBox) {
  StartOneDuckGame();
  TickUntil(wv::gsShooting);
  ASSERT_EQ(WithId(wv::idShotIcon).size(), 3u);
  // The fourth press comes with the box already empty and must leave it so. No tick is needed in
  // between, because WithId skips the icons that a press has just killed.
  for (size_t Left : {2u, 1u, 0u, 0u}) {
    App->MouseDown(platform::TShiftState{.Left = true});
    EXPECT_EQ(WithId(wv::idShotIcon).size(), Left);
  }
}

TEST_P(SceneTest, GaugeSlotsOnePerKillRequired) {
  Form().BuildField();
  const TSprite* Bar = Form().Bar;
  for (auto [Round, Required] :
       std::initializer_list<std::pair<int32_t, int32_t>>{{1, 2}, {8, 9}, {9, 10}, {12, 10}}) {
    SCOPED_TRACE("round " + std::to_string(Round));
    // Markers and slots share one id, so if StartRound failed to clear this marker, it would turn
    // up in the positions below.
    Form().PlaceKillMarker(1);  // a marker of the round before
    // StartRound adds one to the round. The last two cases show the limit: rounds 9 and 12 both
    // ask for ten kills.
    Form().Round = Round - 1;
    Form().StartRound();
    ASSERT_EQ(Form().KillsRequired, Required);
    const std::vector<TSprite*> Marks = WithId(wv::idRoundMarker);
    std::vector<std::pair<int32_t, int32_t>> Expected;
    Expected.reserve(size_t(Required));
    for (int32_t I = 0; I < Required; ++I)
      Expected.emplace_back(Bar->X + 180 + 31 * I, Bar->Y + 50);
    EXPECT_EQ(Positions(Marks), Expected);
    for (const TSprite* Slot : Marks) {
      EXPECT_EQ(FileOf(*Slot), "GaugeKill.bmp");
      EXPECT_EQ(Slot->FrameWidth, 31);
      EXPECT_EQ(Slot->FrameHeight, 2);
      EXPECT_EQ(Slot->Z, 5);
    }
  }
}

TEST_P(SceneTest, KillMarkersStandOnePixelRightOfTheirSlot) {
  Form().BuildField();
  const TSprite* Bar = Form().Bar;
  Form().PlaceKillMarker(1);
  Form().PlaceKillMarker(2);
  // Skipping from 2 to 10 shows that the place follows from the number given, not from how many
  // markers exist: 181 + 31 x 9 = 460.
  Form().PlaceKillMarker(10);
  const std::vector<TSprite*> Markers = WithId(wv::idRoundMarker);
  EXPECT_EQ(
      Positions(Markers),
      (std::vector<std::pair<int32_t, int32_t>>{
          {Bar->X + 181, Bar->Y + 50}, {Bar->X + 212, Bar->Y + 50}, {Bar->X + 460, Bar->Y + 50}}));
  for (const TSprite* Marker : Markers) {
    EXPECT_EQ(FileOf(*Marker), "LittleDuck.bmp");
    EXPECT_EQ(Marker->FrameWidth, 31);
    EXPECT_EQ(Marker->FrameHeight, 29);
    EXPECT_EQ(Marker->Z, 6);
  }
}

TEST_P(SceneTest, ScoreTextShowsPlainDecimalInTheSameBox) {
  Form().BuildField();
  wv::TSpriteText* Score = Form().ScoreText;
  const int32_t Width = Score->FrameWidth;
  const int32_t Height = Score->FrameHeight;
  // The last value is the largest a 32-bit score can hold. Its ten digits must neither be grouped
  // nor change the size of the box.
  for (auto [Value, Text] : std::initializer_list<std::pair<int32_t, const char*>>{
           {0, "0"}, {1500, "1500"}, {10000, "10000"}, {2147483647, "2147483647"}}) {
    Form().Score = Value;
    Form().ShowScore();
    EXPECT_EQ(Score->Text, Text);
    EXPECT_EQ(Score->FrameWidth, Width);
    EXPECT_EQ(Score->FrameHeight, Height);
  }
}

// ---------------------------------------------------------------------------
// Esc

TEST_P(SceneTest, EscInTheMenuClosesTheProgram) {
  App->KeyDown(platform::VK_ESCAPE);
  EXPECT_TRUE(App->Closed());
  EXPECT_EQ(App->ExitCode(), 0);
  // Closing destroys the form and the engine and clears both globals, so the Form helper must not
  // be used after this point.
  EXPECT_EQ(wv::DuckForm, nullptr);
  EXPECT_EQ(wv::SpriteEngine, nullptr);
}

// Esc from each state of a game: the menu comes back at once, with nothing of the game.
TEST_P(SceneTest, EscDuringAGameReturnsToACleanMenu) {
  struct TCase {
    const char* Name;
    // Runs just after a game has started, so each entry begins in the round intro and goes on to
    // its own state. An assertion that fails inside one ends only that function.
    std::function<void()> Reach;
  };
  const TCase Cases[] = {
      {"round intro", [&] { App->Tick(3); }},
      {"shooting",
       [&] {
         TickUntil(wv::gsShooting);
         App->MouseDown(platform::TShiftState{.Left = true});  // an explosion in the air
       }},
      {"wave result",
       [&] {
         TickUntil(wv::gsShooting);
         Form().DucksInFlight = 0;  // as if the duck had escaped; it is still flying
         App->Tick();
         ASSERT_EQ(Form().State, wv::gsWaveResult);
       }},
      {"game over",
       [&] {
         App->Tick(3);
         Form().GameOver();
         ASSERT_TRUE(Form().GameOverMusic->IsPlaying());
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Depends on the Esc of the pass before having brought the menu back, since the same
    // application serves all four cases.
    StartOneDuckGame();
    EXPECT_FALSE(Form().IntroMusic->IsPlaying());
    C.Reach();
    // Just the game-over state counts as ended. The round intro, the shooting and the wave result
    // all report that play is going on.
    EXPECT_EQ(Form().Scene(),
              Form().State == wv::gsGameOver ? platform::TScene::Ended : platform::TScene::Playing);
    App->KeyDown(platform::VK_ESCAPE);
    ASSERT_FALSE(App->Closed());

    EXPECT_EQ(Form().State, wv::gsMenu);
    EXPECT_EQ(Form().Scene(), platform::TScene::Menu);
    EXPECT_TRUE(Form().IntroMusic->IsPlaying());
    EXPECT_FALSE(Form().GameOverMusic->IsPlaying());
    EXPECT_TRUE(OfKind<wv::TGround>().empty());
    EXPECT_TRUE(OfKind<wv::TDog>().empty());
    EXPECT_TRUE(OfKind<wv::TDuck>().empty());
    EXPECT_TRUE(OfKind<wv::TSign>().empty());
    EXPECT_TRUE(OfKind<wv::TExplosion>().empty());
    EXPECT_TRUE(WithId(wv::idShotIcon).empty());
    EXPECT_TRUE(WithId(wv::idRoundMarker).empty());
    // Freed at once, not merely marked: the list is the menu's alone.
    EXPECT_EQ(wv::SpriteEngine->Count(), 15);
    EXPECT_EQ(WithId(wv::MaxInt).size(), 2u);
    EXPECT_FALSE(Form().ScoreText->Visible);
    // The letters are built anew each time, so finding eight shows that the menu was rebuilt and
    // not merely uncovered.
    EXPECT_EQ(OfSize(122, 148).size(), 8u);

    // Nothing of the old game acts afterwards.
    App->Tick(50);
    EXPECT_EQ(Form().State, wv::gsMenu);
    EXPECT_EQ(wv::SpriteEngine->Count(), 15);
  }
}

// The window moved to a monitor of another scale during a wave: the wave keeps its layout,
// and the menu after it lays out for the new screen, its first frame whole: the same as a
// game started on that screen shows.
TEST_P(SceneTest, AScreenChangeWaitsForTheNextScene) {
  const int W = GetParam().W, H = GetParam().H;
  StartOneDuckGame();
  TickUntil(wv::gsShooting);
  const TSprite* Bar = Form().Bar;
  // The position is copied as numbers, so it still holds the old place if the bar should move or
  // be replaced.
  const std::pair<int32_t, int32_t> BarAt{Bar->X, Bar->Y};
  App->SetScreenSize(1280, 800);
  App->Tick(3);
  EXPECT_EQ(Form().State, wv::gsShooting);
  EXPECT_EQ(Form().ClientRect(), (platform::TRect{0, 0, W, H}));
  EXPECT_EQ(wv::SpriteEngine->Area, (platform::TRect{0, 0, W, H}));
  EXPECT_EQ(App->Screen().Width(), W);
  EXPECT_EQ(App->Screen().Height(), H);
  EXPECT_EQ(std::make_pair(Form().Bar->X, Form().Bar->Y), BarAt);
  // One tile per 60 pixels plus one, from the old width: 18 at 1024 and 33 at 1920. A field laid
  // out again for 1280 would have 22.
  EXPECT_EQ(OfKind<wv::TGround>().size(), size_t(W / wv::media::Ground.FrameWidth + 1));

  // The cursor is part of the painted frame, so it is put at 0,0 here and again in the fresh game.
  // Otherwise the two pictures would differ just because of the mouse.
  App->MouseMove(0, 0);
  App->KeyDown(platform::VK_ESCAPE);
  ASSERT_EQ(Form().State, wv::gsMenu);
  EXPECT_EQ(Form().ClientRect(), (platform::TRect{0, 0, 1280, 800}));
  EXPECT_EQ(wv::SpriteEngine->Area, (platform::TRect{0, 0, 1280, 800}));
  EXPECT_EQ(wv::GameCursor->Bounds, wv::SpriteEngine->Area);
  App->Paint();
  // A copy, not a reference, because the application that owns the screen is destroyed before the
  // comparison.
  const platform::TBitmap Moved = App->Screen();
  ASSERT_EQ(Moved.Width(), 1280);
  ASSERT_EQ(Moved.Height(), 800);
  EXPECT_EQ(OfSize(236, 81).front()->X, 1280 / 2 - 236);

  // The form and the engine are globals, so the first application has to be gone before a second
  // one creates its own.
  App.reset();
  platform::THeadlessApp Fresh(1280, 800);
  ASSERT_NE(Fresh.CreateForm(wv::DuckForm), nullptr);
  Fresh.MouseMove(0, 0);
  Fresh.Paint();
  const platform::TBitmap& Started = Fresh.Screen();
  for (int Y = 0; Y < 800; ++Y) {
    for (int X = 0; X < 1280; ++X) {
      // The fatal form stops at the first pixel that differs. A milder check could report up to
      // 1,024,000 failures for one wrong frame.
      ASSERT_EQ(Moved.Pixel(X, Y), Started.Pixel(X, Y)) << X << "," << Y;
    }
  }
}

// ---------------------------------------------------------------------------
// Drawing, with the generated media

TEST(SceneRender, StatusBarIsDrawnOverThePlayfield) {
  if (!std::filesystem::exists("MEDIA/GFX/Barre.bmp")) GTEST_SKIP() << "no generated MEDIA here";
  platform::THeadlessApp App(1024, 768);
  ASSERT_NE(App.CreateForm(wv::DuckForm), nullptr);
  App.MouseDown(platform::TShiftState{.Left = true});
  App.Tick(5);
  const TSprite* Bar = wv::DuckForm->Bar;
  ASSERT_NE(Bar, nullptr);
  const platform::TBitmap& Screen = App.Screen();
  ASSERT_EQ(Screen.Width(), 1024);
  const platform::TColor FormColor = wv::DuckForm->Color;
  int32_t Painted = 0;
  // Samples every fifth row and every seventh column of the bar: 95 / 5 = 19 rows and 637 / 7 = 91
  // columns. A see-through pixel of the bar still counts, as long as the playfield is painted
  // beneath it.
  for (int32_t Y = Bar->Y; Y < Bar->Y + 95; Y += 5) {
    for (int32_t X = Bar->X; X < Bar->X + 637; X += 7) {
      Painted += platform::PixelToColor(Screen.Pixel(X, Y)) != FormColor;
    }
  }
  EXPECT_EQ(Painted, 19 * 91);
}

TEST(SceneRender, EachSceneLoadsItsOwnBackground) {
  if (!std::filesystem::exists("MEDIA/GFX/BlueBackGround.jpg")) {
    GTEST_SKIP() << "no generated MEDIA here";
  }
  // The sizes are compared first, which also keeps the pixel reads of the second picture within
  // its bounds.
  auto SameImage = [](const platform::TBitmap& A, const platform::TBitmap& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
    for (int Y = 0; Y < A.Height(); ++Y) {
      for (int X = 0; X < A.Width(); ++X) {
        if (platform::PixelToColor(A.Pixel(X, Y)) != platform::PixelToColor(B.Pixel(X, Y))) {
          return false;
        }
      }
    }
    return true;
  };
  const platform::TBitmap Menu = wv::LoadImageFile("MEDIA/GFX/BlackBackGround.jpg");
  const platform::TBitmap Field = wv::LoadImageFile("MEDIA/GFX/BlueBackGround.jpg");
  // If the two pictures were the same, the checks below would pass whichever one was loaded.
  ASSERT_FALSE(SameImage(Menu, Field));
  platform::THeadlessApp App(1024, 768);
  ASSERT_NE(App.CreateForm(wv::DuckForm), nullptr);
  EXPECT_TRUE(SameImage(wv::SpriteEngine->Background, Menu));
  wv::DuckForm->BuildField();
  EXPECT_TRUE(SameImage(wv::SpriteEngine->Background, Field));
  wv::DuckForm->ShowMenu();
  EXPECT_TRUE(SameImage(wv::SpriteEngine->Background, Menu));
}

TEST_P(SceneTest, PlayfieldPaintShowsBarGroundAndShotBoxInDepthOrder) {
  Form().BuildField();
  App->Tick(2);
  const platform::TBitmap& Screen = App->Screen();
  const TSprite* Bar = Form().Bar;
  auto ColorAt = [&](int32_t X, int32_t Y) { return platform::PixelToColor(Screen.Pixel(X, Y)); };
  auto ColorOf = [](const char* File) {
    for (size_t I = 0; I < std::size(kImages); ++I) {
      if (kImages[I].Name() == File) return StandInColor(I);
    }
    return platform::TColor(0);
  };
  // Each point lies where one layer should be on top: inside the bar above its boxes, on the
  // bottom row just left of the bar, and ten pixels above the ground, where the grass hangs and
  // the tree does not reach.
  EXPECT_EQ(ColorAt(Bar->X + 100, Bar->Y + 10), ColorOf("Barre.bmp"));
  EXPECT_EQ(ColorAt(Bar->X - 5, B() - 1), ColorOf("Ground.bmp"));
  EXPECT_EQ(ColorAt(5, B() - 105 - 10), ColorOf("Grass.bmp"));
}

}  // namespace

// Before the form's creation has made the engine, the scene and status-bar operations
// do nothing. Each call runs in a child process, so a crash fails only its own case.
TEST(SceneWithoutEngineDeathTest, OperationsDoNothing) {
  // In this style the child starts the test program afresh instead of going on from a fork, so it
  // does not inherit globals that earlier tests have changed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct TCase {
    const char* Name;
    void (wv::TDuckForm::*Operation)();
  };
  const TCase Cases[] = {
      {"ShowMenu", &wv::TDuckForm::ShowMenu},   {"BuildField", &wv::TDuckForm::BuildField},
      {"ShowShots", &wv::TDuckForm::ShowShots}, {"MakeGaugeSlots", &wv::TDuckForm::MakeGaugeSlots},
      {"ShowScore", &wv::TDuckForm::ShowScore}, {"StartGame", &wv::TDuckForm::StartGame},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The form is built directly and CreateForm is not called, so there is no engine. The exit
    // code carries the result to the parent: 0 only if the call returned, made no engine and left
    // the state at gsNone. std::exit leaves without running the destructors of the two local
    // objects.
    EXPECT_EXIT(
        {
          platform::THeadlessApp App(1024, 768);
          wv::TDuckForm Form;
          (Form.*C.Operation)();
          std::exit(wv::SpriteEngine == nullptr && Form.State == wv::gsNone ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}
