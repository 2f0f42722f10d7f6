// Template and inline parts of Fixtures.h.
#pragma once
#include <cstdint>
#include <fstream>
#include <random>

namespace wvtest {

inline TempDirFixture::TempDirFixture() {
  // The old directory is read before the change, because the destructor returns to it.
  Old_ = std::filesystem::current_path();
  std::random_device Rd;
  Dir_ = std::filesystem::temp_directory_path() / ("wispvire-test-" + std::to_string(Rd()));
  // A game's folder whose media files are all missing until a test writes them.
  std::filesystem::create_directories(Dir_ / "MEDIA");
  std::filesystem::current_path(Dir_);
}

inline TempDirFixture::~TempDirFixture() {
  std::error_code Ec;
  // The process leaves the folder before it is removed. The error_code overloads report failures
  // without throwing, which a destructor must not do.
  std::filesystem::current_path(Old_, Ec);
  std::filesystem::remove_all(Dir_, Ec);
}

inline void TempDirFixture::Write(const std::string& Name, const std::string& Bytes) const {
  // Name may hold folders of its own: "MEDIA/a.bmp" first makes MEDIA if it is gone, since opening
  // a stream creates no folders.
  const std::filesystem::path P = Dir_ / Name;
  std::filesystem::create_directories(P.parent_path());
  std::ofstream(P, std::ios::binary) << Bytes;
}

namespace detail {
inline void Put16(std::string& S, uint32_t V) {
  S += char(V & 0xFF);
  S += char((V >> 8) & 0xFF);
}
inline void Put32(std::string& S, uint32_t V) {
  // Low half first makes the value little-endian: 54 becomes the bytes 36 00 00 00 in hex.
  Put16(S, V & 0xFFFF);
  Put16(S, V >> 16);
}
}  // namespace detail

inline std::string SilentMp3(int Frames) {
  // 144 * 128000 / 44100 is 417.96, so a frame without the padding bit has 417 bytes; it lasts
  // 1152 / 44100 s, about 26 ms.
  std::string Frame(417, '\0');
  Frame[0] = char(0xFF);
  Frame[1] = char(0xFB);
  Frame[2] = char(0x90);
  std::string Bytes;
  for (int I = 0; I < Frames; ++I) Bytes += Frame;
  return Bytes;
}

template <class F>
std::string MakeBmp24(int W, int H, F&& Pixel) {
  // Rows are padded to a multiple of four bytes: W = 5 gives 15, rounded up to 16, while W = 4
  // stays at 12.
  const int RowBytes = (W * 3 + 3) & ~3;
  const uint32_t DataSize = uint32_t(RowBytes * H);
  std::string S = "BM";
  // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
  // pixels below.
  detail::Put32(S, 54 + DataSize);
  detail::Put32(S, 0);
  detail::Put32(S, 54);
  detail::Put32(S, 40);
  detail::Put32(S, uint32_t(W));
  detail::Put32(S, uint32_t(H));
  detail::Put16(S, 1);
  detail::Put16(S, 24);
  detail::Put32(S, 0);
  detail::Put32(S, DataSize);
  detail::Put32(S, 2835);
  detail::Put32(S, 2835);
  detail::Put32(S, 0);
  detail::Put32(S, 0);
  for (int Y = H - 1; Y >= 0; --Y) {  // bottom-up
    std::string Row;
    for (int X = 0; X < W; ++X) {
      const uint32_t C = Pixel(X, Y);  // red in the low byte
      Row += char((C >> 16) & 0xFF);   // blue
      Row += char((C >> 8) & 0xFF);    // green
      Row += char(C & 0xFF);           // red
    }
    Row.resize(size_t(RowBytes), '\0');
    S += Row;
  }
  return S;
}

}  // namespace wvtest
