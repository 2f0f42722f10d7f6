// The canvas's default font: DejaVu Sans at the 8-point raster size, drawn without
// anti-aliasing, so a text box holds only its box colour and its text colour, and the box
// measured for a text holds every pixel the drawing puts there.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "platform/canvas/Font.h"
#include "sprites/uSpriteText.h"

namespace {

using platform::PixelToColor;
using platform::TColor;
namespace font = platform::font;

// Text as the game writes it: the score template and scores, a duck's points.
const std::vector<std::string> kTexts = {"SCORE : XXXXXXXXXXXX",
                                         "0",
                                         "1234567890",
                                         "X000X",
                                         " 500 ",
                                         "  ",
                                         "Wispvire: a duck shooting gallery!"};

std::set<TColor> ColoursOf(const platform::TBitmap& Picture, const platform::TRect& Area) {
  std::set<TColor> Seen;
  for (int Y = Area.Top; Y < Area.Bottom; ++Y)
    for (int X = Area.Left; X < Area.Right; ++X) Seen.insert(PixelToColor(Picture.Pixel(X, Y)));
  return Seen;
}

// The ink columns of a rendering, cut to Width columns.
std::vector<uint8_t> Columns(const std::vector<uint8_t>& Ink, font::TTextSize Size, int Width) {
  std::vector<uint8_t> Cut;
  for (int Y = 0; Y < Size.Height; ++Y)
    for (int X = 0; X < Width; ++X) Cut.push_back(Ink[size_t(Y) * size_t(Size.Width) + size_t(X)]);
  return Cut;
}

TEST(Font, TextSpritesHoldOnlyTheBoxColourAndTheTextColour) {
  for (const TColor Box : {platform::clWhite, TColor(0x40C0FF)}) {
    for (const std::string& Text : kTexts) {
      SCOPED_TRACE("'" + Text + "'");
      wv::TSpriteText Sprite("SCORE : XXXXXXXXXXXX", 0, 0, Box);
      Sprite.SetText(Text);
      std::set<TColor> Expected = {Box};
      if (Text.find_first_not_of(' ') != std::string::npos) Expected.insert(platform::clBlack);
      EXPECT_EQ(
          ColoursOf(Sprite.Sheet, platform::TRect{0, 0, Sprite.FrameWidth, Sprite.FrameHeight}),
          Expected);
    }
  }
}

class FontOnScreen : public wvtest::EngineFixture {};

// After Add the sheet is 32-bit and the text is rewritten into it, as the score is: the
// screen shows the same two colours in both drawing modes.
TEST_F(FontOnScreen, TextRewrittenAfterAddShowsOnlyTwoColours) {
  auto* Text = Engine->Add(
      std::make_unique<wv::TSpriteText>("SCORE : XXXXXXXXXXXX", 40, 40, platform::clWhite));
  for (bool Transparent : {true, false}) {
    SCOPED_TRACE(Transparent ? "alpha blend" : "plain copy");
    Engine->SetTransparent(Transparent);
    Text->SetText("9876543210");
    Engine->DrawAll();
    EXPECT_EQ(
        ColoursOf(*Screen, platform::TRect{40, 40, 40 + Text->FrameWidth, 40 + Text->FrameHeight}),
        (std::set<TColor>{platform::clWhite, platform::clBlack}));
  }
}

TEST(Font, MeasuresExactlyWhatItDraws) {
  for (const std::string& Text : kTexts) {
    SCOPED_TRACE("'" + Text + "'");
    font::TTextSize Size;
    const std::vector<uint8_t> Ink = font::Render(Text, Size);
    const font::TTextSize Measured = font::Measure(Text);
    ASSERT_EQ(Size.Width, Measured.Width);
    ASSERT_EQ(Size.Height, Measured.Height);
    ASSERT_EQ(Ink.size(), size_t(Size.Width) * size_t(Size.Height));
    for (uint8_t Value : Ink) ASSERT_TRUE(Value == 0 || Value == 255) << int(Value);
    // With room to spare after it, the text draws the same pixels and nothing beyond its
    // measured box: no letter was cut at the box's right edge.
    font::TTextSize Wider;
    const std::vector<uint8_t> Padded = font::Render(Text + "    ", Wider);
    ASSERT_GT(Wider.Width, Size.Width);
    EXPECT_EQ(Columns(Padded, Wider, Size.Width), Ink);
    int Beyond = 0;
    for (int Y = 0; Y < Wider.Height; ++Y)
      for (int X = Size.Width; X < Wider.Width; ++X)
        Beyond += Padded[size_t(Y) * size_t(Wider.Width) + size_t(X)] != 0;
    EXPECT_EQ(Beyond, 0);
  }
}

// 8 points at 96 dpi: 11 pixels to the em, lines 13 pixels high, capitals 8 pixels tall.
TEST(Font, IsTheEightPointRasterSize) {
  font::TTextSize Size;
  const std::vector<uint8_t> Ink = font::Render("X", Size);
  EXPECT_EQ(Size.Height, 13);
  int Rows = 0;
  for (int Y = 0; Y < Size.Height; ++Y) {
    bool Inked = false;
    for (int X = 0; X < Size.Width; ++X)
      Inked |= Ink[size_t(Y) * size_t(Size.Width) + size_t(X)] != 0;
    Rows += Inked;
  }
  EXPECT_EQ(Rows, 8);
}

}  // namespace
