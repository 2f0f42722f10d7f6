// The default font's face and size, shared by its renderers (backends/shared/FontSdlTtf.cpp
// and FontStb.cpp): where the face is looked for,
// and the size text takes when no face can be read. Internal to the platform layer.
#pragma once
#include <array>
#include <string>

#include "platform/canvas/Font.h"

namespace platform::font {

// 8 points at 96 dpi round to 11 pixels to the em.
constexpr int kPixelsPerEm = 11;

// Tried in this order: the copy the web page keeps beside the game, then the desktop's.
constexpr std::array<const char*, 4> kFaceFiles = {
    "fonts/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
};

// The size of Text when no face can be read, so that text boxes keep a sensible size.
inline TTextSize FallbackSize(const std::string& Text) {
  constexpr int kCharWidth = 7;
  constexpr int kHeight = 13;
  return {kCharWidth * static_cast<int>(Text.size()), kHeight};
}

}  // namespace platform::font
