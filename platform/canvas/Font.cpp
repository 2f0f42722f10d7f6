// Text from the build's glyph set: UTF-8 decoded to code points, each glyph placed by the
// advances before it on one baseline. A glyph whose ink reaches left of its pen (a "j" that
// opens a text) widens the box to the left rather than being cut.
#include "platform/canvas/Font.h"

#include <algorithm>

#include "platform/canvas/FontGlyphs.h"

namespace platform::font {
namespace {

constexpr uint32_t kMissing = '?';

// The code point at Text[At], moving At past it; an invalid or cut sequence gives kMissing
// for its first byte alone.
uint32_t NextCodePoint(const std::string& Text, size_t& At) {
  const auto Byte = [&](size_t I) { return static_cast<uint8_t>(Text[I]); };
  const uint8_t Lead = Byte(At);
  int Length = 1;
  uint32_t Code = Lead;
  if (Lead >= 0xF0 && Lead < 0xF5) {
    Length = 4;
    Code = Lead & 0x07u;
  } else if (Lead >= 0xE0) {
    Length = 3;
    Code = Lead & 0x0Fu;
  } else if (Lead >= 0xC2 && Lead < 0xE0) {
    Length = 2;
    Code = Lead & 0x1Fu;
  } else if (Lead >= 0x80) {
    ++At;
    return kMissing;
  }
  if (At + size_t(Length) > Text.size()) {
    ++At;
    return kMissing;
  }
  for (int I = 1; I < Length; ++I) {
    const uint8_t Next = Byte(At + size_t(I));
    if ((Next & 0xC0u) != 0x80u) {
      ++At;
      return kMissing;
    }
    Code = (Code << 6) | (Next & 0x3Fu);
  }
  At += size_t(Length);
  return Code;
}

struct TPlaced {
  const TGlyph* Glyph;
  int X;  // the ink's first column in the box
};

struct TLine {
  std::vector<TPlaced> Glyphs;
  TTextSize Size;
};

TLine LayOut(const std::string& Text) {
  const TGlyphSet& Set = DefaultGlyphs();
  const TGlyph* Missing = FindGlyph(Set, kMissing);
  TLine Line;
  int Pen = 0;
  int Leftmost = 0;
  int Rightmost = 0;
  for (size_t At = 0; At < Text.size();) {
    const TGlyph* Glyph = FindGlyph(Set, NextCodePoint(Text, At));
    if (Glyph == nullptr) Glyph = Missing;
    if (Glyph == nullptr) continue;
    const int InkX = Pen + Glyph->Left;
    Line.Glyphs.push_back({Glyph, InkX});
    Leftmost = std::min(Leftmost, InkX);
    Rightmost = std::max(Rightmost, InkX + int(Glyph->Width));
    Pen += Glyph->Advance;
    Rightmost = std::max(Rightmost, Pen);
  }
  for (TPlaced& Placed : Line.Glyphs) Placed.X -= Leftmost;
  Line.Size = {Rightmost - Leftmost, Set.LineHeight};
  return Line;
}

void Draw(const TGlyphSet& Set, const TPlaced& Placed, TTextSize Size, std::vector<uint8_t>& Ink) {
  const TGlyph& Glyph = *Placed.Glyph;
  const size_t RowBytes = (size_t(Glyph.Width) + 7) / 8;
  for (int Row = 0; Row < Glyph.Height; ++Row) {
    const int Y = Set.Ascent - Glyph.Top + Row;
    if (Y < 0 || Y >= Size.Height) continue;
    const uint8_t* Bits = Set.Bits + Glyph.BitsAt + size_t(Row) * RowBytes;
    for (int Col = 0; Col < Glyph.Width; ++Col) {
      if ((Bits[Col / 8] & (0x80u >> (Col % 8))) == 0) continue;
      Ink[size_t(Y) * size_t(Size.Width) + size_t(Placed.X + Col)] = 255;
    }
  }
}

}  // namespace

const TGlyph* FindGlyph(const TGlyphSet& Set, uint32_t Code) {
  const TGlyph* End = Set.Glyphs + Set.Count;
  const TGlyph* Found =
      std::lower_bound(Set.Glyphs, End, Code,
                       [](const TGlyph& Glyph, uint32_t Wanted) { return Glyph.Code < Wanted; });
  return Found != End && Found->Code == Code ? Found : nullptr;
}

TTextSize Measure(const std::string& Text) {
  return LayOut(Text).Size;
}

std::vector<uint8_t> Render(const std::string& Text, TTextSize& Size) {
  const TLine Line = LayOut(Text);
  Size = Line.Size;
  std::vector<uint8_t> Ink(size_t(Size.Width) * size_t(Size.Height), 0);
  for (const TPlaced& Placed : Line.Glyphs) Draw(DefaultGlyphs(), Placed, Size, Ink);
  return Ink;
}

}  // namespace platform::font
