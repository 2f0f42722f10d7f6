// BMP files made in code, for the tests and the fuzzers' seed corpus: any header size
// (core, info, V3 to V5), depth, compression, palette and bit masks, with the pixel rows
// given exactly as stored, so a caller can write files the readers must refuse as well.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testkit::bmp {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& B, size_t At, uint32_t V) {
  B[At] = uint8_t(V);
  B[At + 1] = uint8_t(V >> 8);
}
inline void Put32(Bytes& B, size_t At, uint32_t V) {
  for (int I = 0; I < 4; ++I) B[At + I] = uint8_t(V >> (8 * I));
}
inline void Append32(Bytes& B, uint32_t V) {
  B.resize(B.size() + 4);
  Put32(B, B.size() - 4, V);
}

struct TBmpSpec {
  uint32_t HeaderSize = 40;
  int32_t Width = 1;
  int32_t Height = 1;  // negative: top-down
  uint16_t Depth = 24;
  uint32_t Compression = 0;
  std::vector<uint32_t> Palette;  // 0x00RRGGBB entries
  std::vector<uint32_t> Masks;    // red, green, blue[, alpha]
  bool MasksAfterHeader = false;  // where a 40-byte header keeps them
  uint32_t ColorsUsed = 0;
  Bytes Pixels;  // rows exactly as stored in the file
};

// Offsets of fields in a finished file.
constexpr size_t kOffBits = 10, kWidth = 18, kHeight = 22, kPlanes = 26, kDepth = 28,
                 kCompression = 30, kColorsUsed = 46, kInfoEnd = 54;

inline Bytes MakeBmp(const TBmpSpec& S) {
  Bytes B(14 + S.HeaderSize, 0);
  B[0] = 'B';
  B[1] = 'M';
  Put32(B, 14, S.HeaderSize);
  if (S.HeaderSize == 12) {
    Put16(B, 18, uint32_t(S.Width));
    Put16(B, 20, uint32_t(S.Height));
    Put16(B, 22, 1);
    Put16(B, 24, S.Depth);
  } else {
    Put32(B, kWidth, uint32_t(S.Width));
    Put32(B, kHeight, uint32_t(S.Height));
    Put16(B, kPlanes, 1);
    Put16(B, kDepth, S.Depth);
    Put32(B, kCompression, S.Compression);
    Put32(B, kColorsUsed, S.ColorsUsed);
    // Only a header longer than 40 bytes has room for them.
    for (size_t I = 0;
         I < S.Masks.size() && !S.MasksAfterHeader && kInfoEnd + 4 * I + 4 <= B.size(); ++I)
      Put32(B, kInfoEnd + 4 * I, S.Masks[I]);
  }
  if (S.MasksAfterHeader)
    for (uint32_t M : S.Masks) Append32(B, M);
  for (uint32_t C : S.Palette) {
    if (S.HeaderSize == 12) {
      B.push_back(uint8_t(C));
      B.push_back(uint8_t(C >> 8));
      B.push_back(uint8_t(C >> 16));
    } else {
      Append32(B, C);
    }
  }
  Put32(B, kOffBits, uint32_t(B.size()));
  B.insert(B.end(), S.Pixels.begin(), S.Pixels.end());
  Put32(B, 2, uint32_t(B.size()));
  return B;
}

}  // namespace testkit::bmp
