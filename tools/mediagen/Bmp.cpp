/*
 * Builds a whole bitmap file in memory and writes it in one go. WriteBmp appends to one buffer in
 * file order, the headers and then the pixel rows, with Put16 and Put32 splitting each header
 * field low byte first. The sizes in the headers are worked out beforehand, so the rows that
 * follow must add up to exactly PixelBytes.
 */
#include "Bmp.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace mediagen {
namespace {

void Put16(std::vector<uint8_t>& Out, uint32_t V) {
  Out.push_back(uint8_t(V));
  Out.push_back(uint8_t(V >> 8));
}

void Put32(std::vector<uint8_t>& Out, uint32_t V) {
  Put16(Out, V & 0xffff);
  Put16(Out, V >> 16);
}

}  // namespace

void WriteBmp(const std::string& Path, const Image& Picture) {
  constexpr uint32_t kHeadersSize = 14 + 40;
  // Rounds up to a multiple of 4: a picture 5 wide has 15 bytes of colour, and (15 + 3) & ~3 = 16.
  const uint32_t RowBytes = (uint32_t(Picture.Width) * 3 + 3) & ~3u;
  const uint32_t PixelBytes = RowBytes * uint32_t(Picture.Height);
  std::vector<uint8_t> Out;
  Out.reserve(kHeadersSize + PixelBytes);
  Out.push_back('B');
  Out.push_back('M');
  Put32(Out, kHeadersSize + PixelBytes);
  Put32(Out, 0);
  Put32(Out, kHeadersSize);
  Put32(Out, 40);
  Put32(Out, uint32_t(Picture.Width));
  Put32(Out, uint32_t(Picture.Height));  // positive: bottom-up
  Put16(Out, 1);
  Put16(Out, 24);
  Put32(Out, 0);  // BI_RGB
  Put32(Out, PixelBytes);
  Put32(Out, 2835);  // 72 dpi
  Put32(Out, 2835);
  Put32(Out, 0);
  Put32(Out, 0);
  for (int Y = Picture.Height - 1; Y >= 0; --Y) {
    const size_t RowStart = Out.size();
    for (int X = 0; X < Picture.Width; ++X) {
      const uint32_t V = Picture.At(X, Y);
      // The file holds no alpha, so a pixel less than half opaque turns into the key colour and
      // the others are written as if fully opaque.
      const bool Clear = (V >> 24) < 128;
      Out.push_back(Clear ? kKeyColour.B : uint8_t(V));
      Out.push_back(Clear ? kKeyColour.G : uint8_t(V >> 8));
      Out.push_back(Clear ? kKeyColour.R : uint8_t(V >> 16));
    }
    Out.resize(RowStart + RowBytes, 0);
  }
  std::ofstream File(Path, std::ios::binary);
  File.write(reinterpret_cast<const char*>(Out.data()), std::streamsize(Out.size()));
  if (!File) throw std::runtime_error("cannot write " + Path);
}

}  // namespace mediagen
