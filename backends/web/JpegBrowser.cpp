// JPEG in the browser: the page decodes every JPEG of the media tree with the browser's
// own decoder while it loads them, and leaves the pixels beside the file as
// "<name>.rgba" (width and height as 32-bit little-endian numbers, then RGBA rows). JPEG
// bytes that are not such a file cannot be decoded here.
#include <cstdint>
#include <vector>

#include "platform/image/Images.h"
#include "platform/system/ReadFile.h"

namespace platform {
namespace {

[[noreturn]] void Fail(const std::string& Name, const std::string& Problem) {
  throw EImageError(Name + ": " + Problem);
}

uint32_t Get32(const uint8_t* P) {
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

// The width, the height and the pixels of the largest picture a reader accepts.
constexpr uint64_t kMaxDecodedBytes = 8 + uint64_t(kMaxImagePixels) * 4;

std::vector<uint8_t> ReadDecoded(const std::string& Path) {
  TFileBytes File = ReadWholeFile(Path + ".rgba", kMaxDecodedBytes);
  if (File.Problem == TReadProblem::TooLarge) Fail(Path, "picture too large");
  if (File.Problem != TReadProblem::None) Fail(Path, "the browser could not decode it");
  return std::move(File.Bytes);
}

}  // namespace

TBitmap backend::DecodeJpeg(const std::string& Path, const std::vector<uint8_t>& /*Data*/) {
  const std::vector<uint8_t> Data = ReadDecoded(Path);
  if (Data.size() < 8) Fail(Path, "empty picture");
  const long long W = Get32(Data.data()), H = Get32(Data.data() + 4);
  CheckDimensions(Path, W, H);
  if (Data.size() != size_t(8 + W * H * 4)) Fail(Path, "truncated pixel data");
  TBitmap Bmp(int(W), int(H), 24);
  const uint8_t* Src = Data.data() + 8;
  for (int Y = 0; Y < H; ++Y) {
    TPixel* Dst = Bmp.ScanLine(Y);
    for (int X = 0; X < W; ++X, Src += 4)
      Dst[X] = (TPixel(Src[0]) << 16) | (TPixel(Src[1]) << 8) | Src[2];
  }
  return Bmp;
}

}  // namespace platform
