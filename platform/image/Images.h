// Readers for picture files. Each checks every size it is given before it allocates
// anything, and reports a file it cannot read by throwing EImageError.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/canvas/Bitmap.h"

namespace platform {

// A picture file that cannot be read or decoded; what() names the file and the problem.
class EImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest picture any reader accepts; a larger one is treated as unreadable.
constexpr int kMaxImageSide = 8192;
constexpr long long kMaxImagePixels = 32LL * 1024 * 1024;

// Reads a Windows bitmap file. The result keeps the file's depth (1, 4 and 8-bit
// files come out as 8 bits, 16-bit files as 16, 24 as 24, 32 as 32); pixels are
// stored top row first whatever the file's row order.
TBitmap ReadBmpFile(const std::string& Path);

// Decodes a JPEG file at full size into a 24-bit bitmap.
TBitmap ReadJpegFile(const std::string& Path);

// The same readers over a file's bytes already in memory; Name stands for the file in
// error messages.
TBitmap ReadBmpBytes(const uint8_t* Data, size_t Size, const std::string& Name);
TBitmap ReadJpegBytes(const uint8_t* Data, size_t Size, const std::string& Name);

// Throws EImageError naming Path unless a picture of Width x Height is within the limits
// above; for decoders, before they allocate.
void CheckDimensions(const std::string& Path, long long Width, long long Height);

// Seam, defined by the backend (backends/README.md): decodes the JPEG file Path, whose
// bytes (at most a few hundred MB, already read) are Data, at full size into a 24-bit
// bitmap; throws EImageError naming Path when it cannot.
namespace backend {
TBitmap DecodeJpeg(const std::string& Path, const std::vector<uint8_t>& Data);
}  // namespace backend

}  // namespace platform
