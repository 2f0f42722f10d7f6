// JPEG in the browser: the page decodes every JPEG of the media tree with the browser's
// own decoder while it loads them, off its own thread where it can, and leaves the pixels
// beside the file as "<name>.pixels": width and height as 32-bit little-endian numbers, then
// the rows in our pixels' byte order (B, G, R, 0), so that they are read straight into the
// picture: a backdrop is megabytes, and a conversion here would hold the game's start. JPEG
// bytes that are not such a file cannot be decoded here.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/image/Images.h"

namespace platform {
namespace {

[[noreturn]] void Fail(const std::string& Name, const std::string& Problem) {
  throw EImageError(Name + ": " + Problem);
}

uint32_t Get32(const uint8_t* P) {
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

}  // namespace

TBitmap backend::DecodeJpeg(const std::string& Path, const std::vector<uint8_t>& /*Data*/) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> File(
      std::fopen((Path + ".pixels").c_str(), "rb"), &std::fclose);
  if (!File) Fail(Path, "the browser could not decode it");
  uint8_t Header[8];
  if (std::fread(Header, 1, sizeof(Header), File.get()) != sizeof(Header))
    Fail(Path, "empty picture");
  const long long W = Get32(Header), H = Get32(Header + 4);
  CheckDimensions(Path, W, H);
  TBitmap Bmp(int(W), int(H), 24);
  const size_t Count = size_t(W * H);
  if (std::fread(Bmp.Pixels(), sizeof(TPixel), Count, File.get()) != Count)
    Fail(Path, "truncated pixel data");
  if (std::fgetc(File.get()) != EOF) Fail(Path, "more pixel data than its size");
  return Bmp;
}

}  // namespace platform
