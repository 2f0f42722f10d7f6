#include "platform/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>

namespace platform::font {
namespace {

// 8 points at 96 dpi round to 11 pixels to the em; SDL_ttf counts points at 72 dpi,
// so 11 "points" give exactly that.
constexpr int kPixelsPerEm = 11;
constexpr std::array<const char*, 3> kFontFiles = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
};
// Used when no font file can be opened, so that text boxes keep a sensible size.
constexpr int kFallbackCharWidth = 7;
constexpr int kFallbackHeight = 13;

// Opened once on first use and kept for the whole run. Hinted for one-bit output, so
// stems land on whole pixels and the advances that measuring adds up are the ones
// the solid rendering places glyphs by.
TTF_Font* DefaultFont() {
  static TTF_Font* Font = [] {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) return static_cast<TTF_Font*>(nullptr);
    for (const char* Path : kFontFiles) {
      if (TTF_Font* Opened = TTF_OpenFont(Path, kPixelsPerEm)) {
        TTF_SetFontHinting(Opened, TTF_HINTING_MONO);
        TTF_SetFontKerning(Opened, 0);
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
  std::vector<uint8_t> Ink(size_t(Size.Width) * size_t(Size.Height), 0);
  TTF_Font* Font = DefaultFont();
  if (Font == nullptr || Text.empty()) return Ink;
  // The solid rendering gives an 8-bit surface: index 0 is the background, any other
  // index a letter's pixel.
  SDL_Surface* Glyphs = TTF_RenderUTF8_Solid(Font, Text.c_str(), SDL_Color{0, 0, 0, 255});
  if (Glyphs == nullptr) return Ink;
  if (SDL_LockSurface(Glyphs) == 0) {
    const int W = std::min(Size.Width, Glyphs->w);
    const int H = std::min(Size.Height, Glyphs->h);
    for (int Y = 0; Y < H; ++Y) {
      const uint8_t* Row = static_cast<const uint8_t*>(Glyphs->pixels) + ptrdiff_t(Y) * Glyphs->pitch;
      for (int X = 0; X < W; ++X) Ink[size_t(Y) * size_t(Size.Width) + size_t(X)] = Row[X] != 0 ? 255 : 0;
    }
    SDL_UnlockSurface(Glyphs);
  }
  SDL_FreeSurface(Glyphs);
  return Ink;
}

}  // namespace platform::font
