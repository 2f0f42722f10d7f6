// The platform's default font: a TrueType face from a Debian package, drawn black
// on the brush colour at about 11 pixels. Internal to the platform layer.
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

// Coverage (0..255) of every pixel of Text, row by row, Size.Width x Size.Height.
std::vector<uint8_t> Render(const std::string& Text, TTextSize& Size);

}  // namespace platform::font
