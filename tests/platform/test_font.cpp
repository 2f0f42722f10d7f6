// The canvas's default font: DejaVu Sans at the 8-point raster size, drawn without
// anti-aliasing, so a text box holds only its box colour and its text colour, and the box
// measured for a text holds every pixel the drawing puts there.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "platform/canvas/Font.h"
#include "platform/canvas/FontGlyphs.h"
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

// How many separate pieces of ink a rendering holds, pixels touching at a corner joined.
int Parts(std::vector<uint8_t> Ink, font::TTextSize Size) {
  const std::function<void(int, int)> Fill = [&](int X, int Y) {
    if (X < 0 || Y < 0 || X >= Size.Width || Y >= Size.Height) return;
    uint8_t& Pixel = Ink[size_t(Y) * size_t(Size.Width) + size_t(X)];
    if (Pixel == 0) return;
    Pixel = 0;
    for (int DY = -1; DY <= 1; ++DY)
      for (int DX = -1; DX <= 1; ++DX) Fill(X + DX, Y + DY);
  };
  int Count = 0;
  for (int Y = 0; Y < Size.Height; ++Y) {
    for (int X = 0; X < Size.Width; ++X) {
      if (Ink[size_t(Y) * size_t(Size.Width) + size_t(X)] == 0) continue;
      ++Count;
      Fill(X, Y);
    }
  }
  return Count;
}

std::string Utf8(uint32_t Code) {
  std::string Out;
  if (Code < 0x80) {
    Out += char(Code);
  } else if (Code < 0x800) {
    Out += char(0xC0 | (Code >> 6));
    Out += char(0x80 | (Code & 0x3F));
  } else {
    Out += char(0xE0 | (Code >> 12));
    Out += char(0x80 | ((Code >> 6) & 0x3F));
    Out += char(0x80 | (Code & 0x3F));
  }
  return Out;
}

// At 11 pixels to the em a rasterizer that drops thin strokes loses the dot of an "i" or
// the upper dot of a colon: every glyph keeps all its pieces, and every one but the spaces
// has ink.
TEST(Font, EveryGlyphKeepsAllItsParts) {
  const std::vector<std::pair<std::string, int>> kSeveralParts = {
      {":", 2},  {";", 2}, {"!", 2}, {"?", 2}, {"i", 2}, {"j", 2}, {"=", 2},
      {"\"", 2}, {"é", 2}, {"è", 2}, {"ê", 2}, {"à", 2}, {"ù", 2}, {"ë", 3},
      {"ï", 3},  {"ü", 3}, {"ö", 3}, {"÷", 3}, {"…", 3}, {"É", 2}, {"À", 2}};
  for (const auto& [Text, Expected] : kSeveralParts) {
    SCOPED_TRACE("'" + Text + "'");
    font::TTextSize Size;
    const std::vector<uint8_t> Ink = font::Render(Text, Size);
    EXPECT_EQ(Parts(Ink, Size), Expected);
  }
  const font::TGlyphSet& Set = font::DefaultGlyphs();
  for (size_t I = 0; I < Set.Count; ++I) {
    const uint32_t Code = Set.Glyphs[I].Code;
    if (Code == ' ' || Code == 0xA0) continue;
    SCOPED_TRACE(Code);
    font::TTextSize Size;
    const std::vector<uint8_t> Ink = font::Render(Utf8(Code), Size);
    EXPECT_GE(Parts(Ink, Size), 1);
  }
}

// What the game and its boxes write: French, numbers, paths. A character the font lacks,
// or bytes that are not UTF-8, take the place of one "?" each, never more or fewer.
TEST(Font, DecodesUtf8AndShowsWhatItLacksAsAQuestionMark) {
  const std::vector<std::pair<std::string, std::string>> kSameAs = {
      {"Format non supporté !", "Format non support\xC3\xA9 !"},
      {"a\xE2\x9C\x95"
       "b",
       "a?b"},  // a sign the font lacks
      {"a\xFF"
       "b",
       "a?b"},               // not UTF-8
      {"a\xC3", "a?"},       // cut short
      {"\xE2\x82z", "??z"},  // a broken sequence: a "?" for each byte
  };
  for (const auto& [Text, Same] : kSameAs) {
    SCOPED_TRACE("'" + Text + "'");
    font::TTextSize A;
    font::TTextSize B;
    EXPECT_EQ(font::Render(Text, A), font::Render(Same, B));
    EXPECT_EQ(A.Width, B.Width);
  }
  EXPECT_GT(font::Measure("é").Width, 0);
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
