// The default font where SDL_ttf is not at hand (the browser): DejaVu Sans at 11 pixels
// an em, rasterised by stb_truetype and drawn without antialiasing, in portable code
// that gives the same pixels in every build.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/canvas/Font.h"
#include "platform/canvas/FontFace.h"

namespace platform::font {
namespace {

// Coverage from which a pixel is inked.
constexpr int kInkThreshold = 128;

// Info keeps a pointer into Data's buffer, so Data must stay alive and unchanged while glyphs are
// drawn. Moving a face keeps that buffer; a copy's Info would still point into the original's.
struct TFace {
  std::vector<unsigned char> Data;
  stbtt_fontinfo Info{};
  float Scale = 0;
  int Ascent = 0;
  int Height = 0;
  bool Loaded = false;
};

std::vector<unsigned char> ReadFile(const char* Path) {
  std::unique_ptr<FILE, int (*)(FILE*)> File(std::fopen(Path, "rb"), &std::fclose);
  std::vector<unsigned char> Data;
  if (!File) return Data;
  unsigned char Chunk[65536];
  size_t Got = 0;
  while ((Got = std::fread(Chunk, 1, sizeof Chunk, File.get())) > 0)
    Data.insert(Data.end(), Chunk, Chunk + Got);
  return Data;
}

// The first file that can be read and parsed wins. If none does, Loaded stays false and callers
// use the fallback size.
TFace LoadFace() {
  TFace Face;
  for (const char* Path : kFaceFiles) {
    Face.Data = ReadFile(Path);
    if (!Face.Data.empty() &&
        stbtt_InitFont(&Face.Info, Face.Data.data(),
                       stbtt_GetFontOffsetForIndex(Face.Data.data(), 0)) != 0) {
      Face.Scale = stbtt_ScaleForMappingEmToPixels(&Face.Info, float(kPixelsPerEm));
      int Ascent = 0, Descent = 0, Gap = 0;
      stbtt_GetFontVMetrics(&Face.Info, &Ascent, &Descent, &Gap);
      Face.Ascent = int(std::lround(float(Ascent) * Face.Scale));
      // stb_truetype gives Descent as negative below the baseline, hence the sign change. Rounding
      // the two parts separately puts the baseline on a whole pixel row.
      Face.Height = Face.Ascent + int(std::lround(float(-Descent) * Face.Scale));
      Face.Loaded = true;
      return Face;
    }
  }
  Face.Data.clear();
  return Face;
}

// Opened once on first use and kept for the whole run.
TFace& Face() {
  static TFace Loaded = LoadFace();
  return Loaded;
}

// The code points of UTF-8 text; a malformed byte stands for itself (Latin-1).
std::vector<int> CodePoints(const std::string& Text) {
  std::vector<int> Points;
  for (size_t I = 0; I < Text.size();) {
    const auto B = static_cast<unsigned char>(Text[I]);
    const int Extra = B >= 0xF0 ? 3 : B >= 0xE0 ? 2 : B >= 0xC0 ? 1 : 0;
    // The mask keeps the lead byte's payload bits. For C3 A9, Extra is 1 and the mask 0x1F,
    // leaving 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
    int Point = Extra == 0 ? B : B & (0x3F >> Extra);
    // A sequence cut short by the end of the text is malformed, and the loop then reads nothing
    // past it.
    bool Valid = I + size_t(Extra) < Text.size();
    for (int K = 1; Valid && K <= Extra; ++K) {
      const auto C = static_cast<unsigned char>(Text[I + size_t(K)]);
      Valid = (C & 0xC0) == 0x80;
      Point = (Point << 6) | (C & 0x3F);
    }
    if (!Valid) Point = B;
    Points.push_back(Point);
    // After a malformed byte only that byte is skipped, so the bytes behind it are tried afresh as
    // lead bytes.
    I += Valid ? size_t(Extra) + 1 : 1;
  }
  return Points;
}

// The pen positions of every glyph and, last, the width of the line.
std::vector<int> PenPositions(const TFace& F, const std::vector<int>& Points) {
  std::vector<int> Pens{0};
  for (size_t I = 0; I < Points.size(); ++I) {
    int Advance = 0, Bearing = 0;
    stbtt_GetCodepointHMetrics(&F.Info, Points[I], &Advance, &Bearing);
    const int Kern = I + 1 < Points.size()
                         ? stbtt_GetCodepointKernAdvance(&F.Info, Points[I], Points[I + 1])
                         : 0;
    // Rounding at each step keeps every pen on a whole pixel, and Measure's width is the sum of
    // the same steps Render draws with.
    Pens.push_back(Pens.back() + int(std::lround(float(Advance + Kern) * F.Scale)));
  }
  return Pens;
}

void DrawGlyph(const TFace& F, int Point, int PenX, TTextSize Size,
               std::vector<uint8_t>& Coverage) {
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  stbtt_GetCodepointBitmapBox(&F.Info, Point, F.Scale, F.Scale, &X0, &Y0, &X1, &Y1);
  const int W = X1 - X0, H = Y1 - Y0;
  // A glyph without ink, such as a space, has an empty box; its advance is already in the pen
  // positions.
  if (W <= 0 || H <= 0) return;
  std::vector<unsigned char> Glyph(size_t(W) * size_t(H));
  stbtt_MakeCodepointBitmap(&F.Info, Glyph.data(), W, H, W, F.Scale, F.Scale, Point);
  for (int Y = 0; Y < H; ++Y) {
    // Y0 counts down from the baseline and is negative above it: with Ascent 10 and Y0 -8, the
    // glyph's top row lands on row 2.
    const int TY = F.Ascent + Y0 + Y;
    if (TY < 0 || TY >= Size.Height) continue;
    for (int X = 0; X < W; ++X) {
      const int TX = PenX + X0 + X;
      // Ink outside the measured box is cut off, as a glyph may reach left of its pen or past the
      // last advance.
      if (TX < 0 || TX >= Size.Width || Glyph[size_t(Y) * size_t(W) + size_t(X)] < kInkThreshold)
        continue;
      // Only inked pixels are written, so a glyph whose box overlaps its neighbour's doesn't erase
      // it.
      Coverage[size_t(TY) * size_t(Size.Width) + size_t(TX)] = 255;
    }
  }
}

}  // namespace

TTextSize Measure(const std::string& Text) {
  const TFace& F = Face();
  if (!F.Loaded) return FallbackSize(Text);
  // The pen list starts with 0, so empty text has width 0 and the full line height.
  return {PenPositions(F, CodePoints(Text)).back(), F.Height};
}

// Without a font the result is a blank buffer of the fallback size, so Size and the buffer still
// agree.
std::vector<uint8_t> Render(const std::string& Text, TTextSize& Size) {
  Size = Measure(Text);
  std::vector<uint8_t> Coverage(size_t(Size.Width) * size_t(Size.Height), 0);
  const TFace& F = Face();
  if (!F.Loaded) return Coverage;
  const std::vector<int> Points = CodePoints(Text);
  const std::vector<int> Pens = PenPositions(F, Points);
  for (size_t I = 0; I < Points.size(); ++I) DrawGlyph(F, Points[I], Pens[I], Size, Coverage);
  return Coverage;
}

}  // namespace platform::font
