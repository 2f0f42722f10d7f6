// The default font through SDL_ttf (FreeType's hinting): the desktop's text.
#include "platform/canvas/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "platform/canvas/FontFace.h"

namespace platform::font {
namespace {

// Opened once on first use and kept for the whole run. Hinted for one-bit output, so
// stems land on whole pixels and the advances that measuring adds up are the ones
// the solid rendering places glyphs by.
TTF_Font* DefaultFont() {
  static TTF_Font* Font = [] {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) return static_cast<TTF_Font*>(nullptr);
    // SDL_ttf counts points at 72 dpi, so kPixelsPerEm "points" give that many pixels.
    for (const char* Path : kFaceFiles) {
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
  if (Font == nullptr) return FallbackSize(Text);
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
      const uint8_t* Row =
          static_cast<const uint8_t*>(Glyphs->pixels) + ptrdiff_t(Y) * Glyphs->pitch;
      for (int X = 0; X < W; ++X)
        Ink[size_t(Y) * size_t(Size.Width) + size_t(X)] = Row[X] != 0 ? 255 : 0;
    }
    SDL_UnlockSurface(Glyphs);
  }
  SDL_FreeSurface(Glyphs);
  return Ink;
}

}  // namespace platform::font
