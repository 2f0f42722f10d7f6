// The default font's glyphs, rendered once at build time (tools/fontatlas) so that every
// platform draws text with the same pixels: each glyph's one-bit rows and the metrics a line
// is laid out by, in whole pixels.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform::font {

struct TGlyph {
  uint32_t Code;  // the Unicode code point
  int8_t Left;    // ink's first column, from the pen
  int8_t Top;     // ink's first row, above the baseline
  uint8_t Width;  // ink's size
  uint8_t Height;
  uint8_t Advance;  // how far the pen moves on
  uint32_t BitsAt;  // its rows in TGlyphSet::Bits, each (Width + 7) / 8 bytes, high bit first
};

struct TGlyphSet {
  int Ascent;  // baseline's row, from the line's top
  int LineHeight;
  const TGlyph* Glyphs;  // by ascending Code
  size_t Count;
  const uint8_t* Bits;
};

// The generated set.
const TGlyphSet& DefaultGlyphs();

// The glyph for Code, or nullptr when the set has none.
const TGlyph* FindGlyph(const TGlyphSet& Set, uint32_t Code);

}  // namespace platform::font
