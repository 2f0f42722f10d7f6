#include "platform/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>

namespace platform::font {
namespace {

constexpr int kPointSize = 11;
constexpr std::array<const char*, 3> kFontFiles = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
};
// Used when no font file can be opened, so that text boxes keep a sensible size.
constexpr int kFallbackCharWidth = 7;
constexpr int kFallbackHeight = 13;

// Opened once on first use and kept for the whole run.
TTF_Font* DefaultFont() {
  static TTF_Font* Font = [] {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) return static_cast<TTF_Font*>(nullptr);
    for (const char* Path : kFontFiles) {
      if (TTF_Font* Opened = TTF_OpenFont(Path, kPointSize)) {
        TTF_SetFontHinting(Opened, TTF_HINTING_NORMAL);
        return Opened;
      }
    }
    return static_cast<TTF_Font*>(nullptr);
  }();
  return Font;
}

}  // namespace

TTextSize Measure(const std::string& Text) {
  TTF_Font* Font = DefaultFont();
  if (Font == nullptr) return {kFallbackCharWidth * static_cast<int>(Text.size()), kFallbackHeight};
  TTextSize Size{0, TTF_FontHeight(Font)};
  if (!Text.empty()) TTF_SizeUTF8(Font, Text.c_str(), &Size.Width, nullptr);
  return Size;
}

std::vector<uint8_t> Render(const std::string& Text, TTextSize& Size) {
  Size = Measure(Text);
  std::vector<uint8_t> Coverage(size_t(Size.Width) * size_t(Size.Height), 0);
  TTF_Font* Font = DefaultFont();
  if (Font == nullptr || Text.empty()) return Coverage;
  SDL_Surface* Glyphs = TTF_RenderUTF8_Blended(Font, Text.c_str(), SDL_Color{0, 0, 0, 255});
  if (Glyphs == nullptr) return Coverage;
  SDL_Surface* Argb = SDL_ConvertSurfaceFormat(Glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(Glyphs);
  if (Argb == nullptr) return Coverage;
  const int W = std::min(Size.Width, Argb->w);
  const int H = std::min(Size.Height, Argb->h);
  for (int Y = 0; Y < H; ++Y) {
    const auto* Row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(Argb->pixels) +
                                                        ptrdiff_t(Y) * Argb->pitch);
    for (int X = 0; X < W; ++X) Coverage[size_t(Y) * size_t(Size.Width) + size_t(X)] = uint8_t(Row[X] >> 24);
  }
  SDL_FreeSurface(Argb);
  return Coverage;
}

}  // namespace platform::font
