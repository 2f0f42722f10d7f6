// The platform's default font: DejaVu Sans at the 8-point raster size (11 pixels to the em,
// 13-pixel lines at 96 dpi), without anti-aliasing, from glyphs rendered at build time, so
// every platform draws the same pixels. Measuring and drawing lay out the same way, so a box
// measured for a text holds exactly its pixels. Used by the media generator too, to fit the
// status bar's art around the score box. Text is UTF-8; a character the font lacks is drawn
// as "?".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform::font {

struct TTextSize {
  int Width = 0;
  int Height = 0;
};

// Width and height that Text takes in the default font.
TTextSize Measure(const std::string& Text);

// Ink of every pixel of Text, row by row, Size.Width x Size.Height: 255 where a letter
// covers the pixel, 0 elsewhere; nothing in between.
std::vector<uint8_t> Render(const std::string& Text, TTextSize& Size);

}  // namespace platform::font
