// The game's loaders as the fuzz targets call them: each takes a file's bytes and must
// either produce its result or refuse the file through its own error path.
#pragma once
#include <cstddef>
#include <cstdint>

namespace wvfuzz {

// ReadBmpBytes; EImageError is the expected refusal.
void LoadBmp(const uint8_t* Data, size_t Size);
// ReadJpegBytes; EImageError is the expected refusal.
void LoadJpeg(const uint8_t* Data, size_t Size);
// DecodeMp3, then the start of the sound mixed as a looping stream would be.
void LoadMp3(const uint8_t* Data, size_t Size);

}  // namespace wvfuzz
