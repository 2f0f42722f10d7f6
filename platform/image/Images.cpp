// Picture readers. Every file is read whole into memory (after a size check) and parsed
// from that buffer with bounds checks; all size arithmetic is done in 64 bits, and every
// dimension is checked against kMaxImageSide / kMaxImagePixels before a bitmap exists.
#include "platform/image/Images.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/system/ReadFile.h"

namespace platform {
namespace {

// No picture the game uses comes anywhere near this; a larger file is not worth reading.
constexpr long long kMaxImageFileBytes = 256LL * 1024 * 1024;

[[noreturn]] void Fail(const std::string& Path, const std::string& Problem) {
  throw EImageError(Path + ": " + Problem);
}

std::vector<uint8_t> ReadPicture(const std::string& Path) {
  TFileBytes File = ReadWholeFile(Path, kMaxImageFileBytes);
  switch (File.Problem) {
    case TReadProblem::CannotOpen:
      Fail(Path, "cannot open: " + File.Reason);
    case TReadProblem::NotAFile:
      Fail(Path, "not a regular file");
    case TReadProblem::TooLarge:
      Fail(Path, "file too large");
    case TReadProblem::None:
      break;
  }
  if (File.Bytes.empty()) Fail(Path, "empty file");
  return std::move(File.Bytes);
}

// ---------------------------------------------------------------------------------------------
// Windows bitmap

enum : uint32_t {
  kBiRgb = 0,
  kBiRle8 = 1,
  kBiRle4 = 2,
  kBiBitFields = 3,
  kBiJpeg = 4,
  kBiPng = 5,
  kBiAlphaBitFields = 6,
};

constexpr size_t kFileHeaderSize = 14;

// Little-endian reads from a buffer whose bounds the caller has checked.
uint16_t Get16(const uint8_t* P) {
  return uint16_t(P[0] | (P[1] << 8));
}
uint32_t Get32(const uint8_t* P) {
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

// One colour channel described by a bit mask: where it sits and how wide it is.
struct TChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;

  uint8_t Extract(uint32_t Value) const {
    if (Bits == 0) return 0;
    uint32_t V = (Value & Mask) >> Shift;
    if (Bits >= 8) return uint8_t(V >> (Bits - 8));
    uint32_t Max = (1u << Bits) - 1;
    return uint8_t((V * 255 + Max / 2) / Max);
  }
};

struct TBmpInfo {
  long long Width = 0;
  long long Height = 0;  // always positive; TopDown says which row comes first
  bool TopDown = false;
  int Depth = 0;
  uint32_t Compression = kBiRgb;
  bool CoreHeader = false;
  size_t HeadersEnd = 0;  // file header + info header + separate masks
  size_t PixelOffset = 0;
  uint32_t ColorsUsed = 0;
  std::array<uint32_t, 4> Masks{};  // red, green, blue, alpha
  bool HasMasks = false;
};

// A palette of 256 entries whatever the file holds: indices past the file's palette read
// as black. Such files are accepted rather than refused because the result is harmless and
// some encoders write short palettes with stray indices.
using TPalette = std::array<TPixel, 256>;

bool IsKnownHeaderSize(uint32_t Size) {
  return Size == 12 || Size == 40 || Size == 52 || Size == 56 || Size == 108 || Size == 124;
}

TBmpInfo ParseBmpHeaders(const std::string& Path, const std::vector<uint8_t>& Data) {
  if (Data.size() < kFileHeaderSize + 4) Fail(Path, "truncated header");
  if (Data[0] != 'B' || Data[1] != 'M') Fail(Path, "not a BMP file");
  TBmpInfo Info;
  Info.PixelOffset = Get32(&Data[10]);
  uint32_t HeaderSize = Get32(&Data[14]);
  if (!IsKnownHeaderSize(HeaderSize))
    Fail(Path, "unknown header size " + std::to_string(HeaderSize));
  if (Data.size() < kFileHeaderSize + HeaderSize) Fail(Path, "truncated header");
  const uint8_t* H = &Data[kFileHeaderSize];
  int Planes;
  if (HeaderSize == 12) {
    Info.CoreHeader = true;
    Info.Width = Get16(H + 4);
    Info.Height = Get16(H + 6);
    Planes = Get16(H + 8);
    Info.Depth = Get16(H + 10);
  } else {
    Info.Width = int32_t(Get32(H + 4));
    int32_t RawHeight = int32_t(Get32(H + 8));
    if (RawHeight == INT32_MIN) Fail(Path, "bad height");
    Info.TopDown = RawHeight < 0;
    Info.Height = RawHeight < 0 ? -static_cast<long long>(RawHeight) : RawHeight;
    Planes = Get16(H + 12);
    Info.Depth = Get16(H + 14);
    Info.Compression = Get32(H + 16);
    Info.ColorsUsed = Get32(H + 32);
  }
  if (Planes != 1) Fail(Path, "plane count is not 1");
  if (Info.Depth != 1 && Info.Depth != 4 && Info.Depth != 8 && Info.Depth != 16 &&
      Info.Depth != 24 && Info.Depth != 32)
    Fail(Path, "unsupported bit depth " + std::to_string(Info.Depth));
  CheckDimensions(Path, Info.Width, Info.Height);

  Info.HeadersEnd = kFileHeaderSize + HeaderSize;
  if (Info.Compression == kBiBitFields || Info.Compression == kBiAlphaBitFields) {
    size_t MaskCount = Info.Compression == kBiAlphaBitFields ? 4 : 3;
    const uint8_t* MaskBytes = H + 40;
    if (HeaderSize == 40) {  // the masks follow the header
      MaskBytes = &Data[Info.HeadersEnd];
      Info.HeadersEnd += 4 * MaskCount;
      if (Data.size() < Info.HeadersEnd) Fail(Path, "truncated bit-field masks");
    } else {
      MaskCount = HeaderSize == 52 ? 3 : 4;  // the masks are part of the header
    }
    for (size_t I = 0; I < MaskCount; ++I) Info.Masks[I] = Get32(MaskBytes + 4 * I);
    Info.HasMasks = true;
  }
  return Info;
}

void CheckCompression(const std::string& Path, const TBmpInfo& Info) {
  switch (Info.Compression) {
    case kBiRgb:
      return;
    case kBiRle8:
    case kBiRle4:
      if (Info.Depth != (Info.Compression == kBiRle8 ? 8 : 4))
        Fail(Path, "RLE compression does not match the bit depth");
      // Run-length data is defined bottom-up only.
      if (Info.TopDown) Fail(Path, "top-down RLE bitmap");
      return;
    case kBiBitFields:
    case kBiAlphaBitFields:
      if (Info.Depth != 16 && Info.Depth != 32) Fail(Path, "bit fields need 16 or 32 bits");
      return;
    case kBiJpeg:
    case kBiPng:
      Fail(Path, "embedded JPEG/PNG bitmaps are not supported");
    default:
      Fail(Path, "unknown compression " + std::to_string(Info.Compression));
  }
}

bool IsContiguous(uint32_t Mask) {
  uint32_t Low = Mask >> __builtin_ctz(Mask);
  return (Low & (Low + 1)) == 0;
}

TChannel MakeChannel(uint32_t Mask) {
  TChannel C;
  C.Mask = Mask;
  if (Mask == 0) return C;
  C.Shift = __builtin_ctz(Mask);
  C.Bits = __builtin_popcount(Mask);
  return C;
}

// Red, green, blue, alpha; the alpha mask may be empty.
std::array<TChannel, 4> MakeChannels(const std::string& Path, const TBmpInfo& Info) {
  std::array<uint32_t, 4> Masks = Info.Masks;
  if (!Info.HasMasks) {
    Masks = Info.Depth == 16 ? std::array<uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                             : std::array<uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  }
  if (Info.Depth == 16) Masks[3] = 0;  // 16-bit results carry no alpha
  uint32_t Seen = 0;
  for (int I = 0; I < 4; ++I) {
    uint32_t M = Masks[I];
    if (M == 0) {
      if (I < 3) Fail(Path, "empty colour bit-field mask");
      continue;
    }
    if (!IsContiguous(M)) Fail(Path, "non-contiguous bit-field mask");
    if (Seen & M) Fail(Path, "overlapping bit-field masks");
    if (Info.Depth == 16 && (M >> 16) != 0) Fail(Path, "bit-field mask wider than the pixel");
    Seen |= M;
  }
  std::array<TChannel, 4> Channels;
  for (int I = 0; I < 4; ++I) Channels[I] = MakeChannel(Masks[I]);
  return Channels;
}

TPalette ReadPalette(const std::string& Path, const std::vector<uint8_t>& Data,
                     const TBmpInfo& Info) {
  TPalette Palette{};
  long long MaxColors = 1LL << Info.Depth;
  long long Count = Info.CoreHeader || Info.ColorsUsed == 0 ? MaxColors : Info.ColorsUsed;
  if (Count > MaxColors) Fail(Path, "palette larger than the bit depth allows");
  size_t EntrySize = Info.CoreHeader ? 3 : 4;
  if (Info.HeadersEnd + size_t(Count) * EntrySize > Data.size()) Fail(Path, "truncated palette");
  for (long long I = 0; I < Count; ++I) {
    const uint8_t* E = &Data[Info.HeadersEnd + size_t(I) * EntrySize];
    Palette[size_t(I)] = (TPixel(E[2]) << 16) | (TPixel(E[1]) << 8) | E[0];
  }
  return Palette;
}

long long RowStride(const TBmpInfo& Info) {
  return (Info.Width * Info.Depth + 31) / 32 * 4;
}

// Row Y of the file's order mapped to the picture, whose top row comes first.
TPixel* TargetRow(TBitmap& Bmp, const TBmpInfo& Info, long long FileRow) {
  return Bmp.ScanLine(int(Info.TopDown ? FileRow : Info.Height - 1 - FileRow));
}

// The caller has checked that every row lies inside Data.
void DecodeUncompressed(const std::vector<uint8_t>& Data, const TBmpInfo& Info,
                        const TPalette& Palette, const std::array<TChannel, 4>& Channels,
                        TBitmap& Bmp) {
  long long Stride = RowStride(Info);
  for (long long Y = 0; Y < Info.Height; ++Y) {
    const uint8_t* Src = &Data[Info.PixelOffset + size_t(Y * Stride)];
    TPixel* Dst = TargetRow(Bmp, Info, Y);
    for (long long X = 0; X < Info.Width; ++X) {
      switch (Info.Depth) {
        case 1:
          Dst[X] = Palette[(Src[X >> 3] >> (7 - (X & 7))) & 1];
          break;
        case 4:
          Dst[X] = Palette[(Src[X >> 1] >> ((X & 1) ? 0 : 4)) & 0xF];
          break;
        case 8:
          Dst[X] = Palette[Src[X]];
          break;
        case 24: {
          const uint8_t* P = Src + 3 * X;
          Dst[X] = (TPixel(P[2]) << 16) | (TPixel(P[1]) << 8) | P[0];
          break;
        }
        default: {  // 16 and 32 bits, through the channel masks
          uint32_t V = Info.Depth == 16 ? Get16(Src + 2 * X) : Get32(Src + 4 * X);
          TPixel A = Info.Depth == 32 ? TPixel(Channels[3].Extract(V)) << 24 : 0;
          Dst[X] = A | (TPixel(Channels[0].Extract(V)) << 16) |
                   (TPixel(Channels[1].Extract(V)) << 8) | Channels[2].Extract(V);
        }
      }
    }
  }
}

// Decodes BI_RLE8 / BI_RLE4. Pixels that the stream skips (end-of-line, delta) stay black.
// Runs past the row end, deltas past the image and data cut off before the end-of-bitmap
// marker are all refused: a stream without its end marker is treated as truncated.
// Without a bitmap the stream is only checked: a few bytes may claim the largest picture,
// so a broken stream is refused before that picture is allocated.
void DecodeRle(const std::string& Path, const std::vector<uint8_t>& Data, const TBmpInfo& Info,
               const TPalette& Palette, TBitmap* Bmp) {
  const bool Four = Info.Compression == kBiRle4;
  size_t Pos = Info.PixelOffset;
  long long X = 0, Y = 0;
  auto Need = [&](size_t Bytes) {
    if (Data.size() - Pos < Bytes) Fail(Path, "truncated RLE data (no end-of-bitmap marker)");
  };
  auto CheckRun = [&](long long Count) {
    if (Y >= Info.Height) Fail(Path, "RLE data past the last row");
    if (X + Count > Info.Width) Fail(Path, "RLE run past the row end");
  };
  for (;;) {
    Need(2);
    uint8_t First = Data[Pos], Second = Data[Pos + 1];
    Pos += 2;
    if (First > 0) {  // encoded run: First pixels of one index (two alternating for RLE4)
      CheckRun(First);
      if (!Bmp) {
        X += First;
        continue;
      }
      TPixel* Dst = TargetRow(*Bmp, Info, Y);
      for (int I = 0; I < First; ++I)
        Dst[X++] = Palette[Four ? ((I & 1) ? Second & 0xF : Second >> 4) : Second];
    } else if (Second == 0) {  // end of line
      X = 0;
      ++Y;
    } else if (Second == 1) {  // end of bitmap
      return;
    } else if (Second == 2) {  // delta
      Need(2);
      X += Data[Pos];
      Y += Data[Pos + 1];
      Pos += 2;
      if (X > Info.Width || Y > Info.Height) Fail(Path, "RLE delta past the image");
    } else {  // absolute run of Second pixels, padded to a 16-bit boundary
      size_t Bytes = Four ? (Second + 1u) / 2 : Second;
      Need((Bytes + 1) & ~size_t(1));
      CheckRun(Second);
      if (Bmp) {
        TPixel* Dst = TargetRow(*Bmp, Info, Y);
        for (int I = 0; I < Second; ++I) {
          uint8_t B = Data[Pos + (Four ? I / 2 : I)];
          Dst[X + I] = Palette[Four ? ((I & 1) ? B & 0xF : B >> 4) : B];
        }
      }
      X += Second;
      Pos += (Bytes + 1) & ~size_t(1);
    }
  }
}

int ResultDepth(int FileDepth) {
  return FileDepth <= 8 ? 8 : FileDepth;
}

std::vector<uint8_t> CopyBytes(const std::string& Name, const uint8_t* Data, size_t Size) {
  if (static_cast<long long>(Size) > kMaxImageFileBytes) Fail(Name, "file too large");
  if (Size == 0) Fail(Name, "empty file");
  return std::vector<uint8_t>(Data, Data + Size);
}

TBitmap DecodeBmp(const std::string& Path, const std::vector<uint8_t>& Data) {
  TBmpInfo Info = ParseBmpHeaders(Path, Data);
  CheckCompression(Path, Info);
  if (Info.PixelOffset < Info.HeadersEnd) Fail(Path, "pixel offset inside the headers");
  if (Info.PixelOffset >= Data.size()) Fail(Path, "pixel offset past the end of the file");
  TPalette Palette{};
  if (Info.Depth <= 8) Palette = ReadPalette(Path, Data, Info);
  std::array<TChannel, 4> Channels{};
  if (Info.Depth == 16 || Info.Depth == 32) Channels = MakeChannels(Path, Info);
  if (Info.Compression == kBiRle8 || Info.Compression == kBiRle4) {
    DecodeRle(Path, Data, Info, Palette, nullptr);
    TBitmap Bmp(int(Info.Width), int(Info.Height), 8);  // starts black
    DecodeRle(Path, Data, Info, Palette, &Bmp);
    return Bmp;
  }
  // The last row's padding may be missing; its pixels may not.
  long long Needed = RowStride(Info) * (Info.Height - 1) + (Info.Width * Info.Depth + 7) / 8;
  if (static_cast<long long>(Info.PixelOffset) + Needed > static_cast<long long>(Data.size()))
    Fail(Path, "truncated pixel data");
  TBitmap Bmp(int(Info.Width), int(Info.Height), ResultDepth(Info.Depth));
  DecodeUncompressed(Data, Info, Palette, Channels, Bmp);
  return Bmp;
}

}  // namespace

void CheckDimensions(const std::string& Path, long long Width, long long Height) {
  if (Width <= 0 || Height <= 0) Fail(Path, "empty picture");
  if (Width > kMaxImageSide || Height > kMaxImageSide || Width * Height > kMaxImagePixels)
    Fail(Path, "picture too large (" + std::to_string(Width) + "x" + std::to_string(Height) + ")");
}

TBitmap ReadBmpFile(const std::string& Path) {
  return DecodeBmp(Path, ReadPicture(Path));
}

TBitmap ReadJpegFile(const std::string& Path) {
  return backend::DecodeJpeg(Path, ReadPicture(Path));
}

TBitmap ReadBmpBytes(const uint8_t* Data, size_t Size, const std::string& Name) {
  return DecodeBmp(Name, CopyBytes(Name, Data, Size));
}

TBitmap ReadJpegBytes(const uint8_t* Data, size_t Size, const std::string& Name) {
  return backend::DecodeJpeg(Name, CopyBytes(Name, Data, Size));
}

}  // namespace platform
