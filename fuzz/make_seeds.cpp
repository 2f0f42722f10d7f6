// Writes a small seed corpus for the fuzz targets: one file for each layout the readers
// know (BMP depths, headers and compressions; baseline, progressive, grey, CMYK and
// arithmetic-coded JPEG; MP3 at several rates, modes and tags), so that the fuzzer starts
// from every branch instead of discovering the formats first.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/BmpWriter.h"
#include "testkit/JpegEncoder.h"
#include "testkit/Mp3Encoder.h"
#include "testkit/Mp3Tags.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The temporary stream is closed, and so flushed, at the end of the statement; an existing file of
// that name is overwritten.
void Save(const fs::path& Path, const Bytes& Data) {
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
}

// ---------------------------------------------------------------------------------------------
// BMP

struct TBmp {
  // The defaults describe a plain 6 x 5 picture, so a seed names only the fields in which it
  // differs. 12 is the core header; 56, 108 and 124 are the V3, V4 and V5 ones.
  uint32_t HeaderSize = 40;
  int32_t Width = 6;
  int32_t Height = 5;
  uint16_t Depth = 24;
  uint32_t Compression = 0;
  std::vector<uint32_t> Masks;  // written inside a V3+ header or after a 40-byte one
  // 0 gives the full palette of the depth: 2 entries at 1 bit, 256 at 8.
  int Colors = 0;
  Bytes Pixels;  // empty: made from a pattern
};

Bytes PatternRows(const TBmp& S) {
  // BMP rows are padded to a multiple of four bytes: 6 pixels of 24 bits are 144 bits, (144 + 31)
  // / 32 is 5, so the stride is 20 for 18 bytes of colour.
  const int Stride = (S.Width * S.Depth + 31) / 32 * 4;
  Bytes P(size_t(Stride) * size_t(std::abs(S.Height)));
  // I * 37 alone would repeat every 256 bytes; the shifted term adds 32 after each such stretch.
  for (size_t I = 0; I < P.size(); ++I) P[I] = uint8_t(I * 37 + (I >> 3));
  return P;
}

Bytes MakeBmp(const TBmp& S) {
  // Masks follow the header only when it has 40 bytes; a larger one holds them itself. PatternRows
  // makes plain rows, so a run-length seed has to bring its own Pixels.
  testkit::bmp::TBmpSpec Spec{.HeaderSize = S.HeaderSize,
                              .Width = S.Width,
                              .Height = S.Height,
                              .Depth = S.Depth,
                              .Compression = S.Compression,
                              .Palette = {},
                              .Masks = S.Masks,
                              .MasksAfterHeader = S.HeaderSize == 40,
                              .ColorsUsed = uint32_t(S.Colors),
                              .Pixels = S.Pixels.empty() ? PatternRows(S) : S.Pixels};
  // pal8.bmp asks for 16 entries while its pattern bytes go higher, such as 37 at the second byte,
  // so a reader also meets indexes past the palette.
  const int Colors = S.Depth <= 8 ? (S.Colors ? S.Colors : 1 << S.Depth) : 0;
  for (int I = 0; I < Colors; ++I) Spec.Palette.push_back(uint32_t(I) * 0x3F1D05u);
  return testkit::bmp::MakeBmp(Spec);
}

void WriteBmps(const fs::path& Dir) {
  auto Seed = [&](const char* Name, const TBmp& S) { Save(Dir / Name, MakeBmp(S)); };
  Seed("rgb24.bmp", {});
  Seed("rgb24-topdown.bmp", {.Height = -5});
  Seed("core24.bmp", {.HeaderSize = 12});
  Seed("core8.bmp", {.HeaderSize = 12, .Depth = 8});
  Seed("pal8.bmp", {.Depth = 8, .Colors = 16});
  Seed("pal4.bmp", {.Depth = 4});
  // Nineteen pixels end inside the third byte of a row, which leaves unused bits as well as a
  // padding byte.
  Seed("pal1.bmp", {.Width = 19, .Depth = 1});
  Seed("rgb555.bmp", {.Depth = 16});
  Seed("bf565.bmp", {.Depth = 16, .Compression = 3, .Masks = {0xF800, 0x07E0, 0x001F}});
  Seed("rgb32.bmp", {.Depth = 32});
  Seed("v3-bf32.bmp", {.HeaderSize = 56,
                       .Depth = 32,
                       .Compression = 3,
                       .Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}});
  Seed("v4-24.bmp", {.HeaderSize = 108});
  Seed("v5-alpha.bmp", {.HeaderSize = 124,
                        .Depth = 32,
                        .Compression = 6,
                        .Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}});
  // Each mask is ten bits wide, so a channel does not fit a byte without scaling.
  Seed("bf1010.bmp", {.Depth = 32, .Compression = 3, .Masks = {0x3FF00000, 0xFFC00, 0x3FF}});
  // RLE8: a run, an absolute run, a delta, end of line, end of bitmap.
  Seed("rle8.bmp", {.Width = 8,
                    .Height = 4,
                    .Depth = 8,
                    .Compression = 1,
                    .Colors = 4,
                    .Pixels = {3, 1, 0, 3, 2, 3, 1, 0, 0, 2, 1, 1, 0, 0, 8, 2, 0, 0, 2, 3, 0, 1}});
  // The run 5, 0x12 alternates its two nibbles as 1 2 1 2 1; the absolute run adds 3, 4 and 5,
  // which fills the 8 pixels of the row.
  Seed("rle4.bmp", {.Width = 8,
                    .Height = 2,
                    .Depth = 4,
                    .Compression = 2,
                    .Colors = 16,
                    .Pixels = {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 8, 0x77, 0, 1}});
}

// ---------------------------------------------------------------------------------------------
// JPEG

struct TJpeg {
  int Width = 24;
  // 17 rows leave a single picture row in the last row of 8 x 8 blocks, so the seeds also cover
  // padded blocks.
  int Height = 17;
  J_COLOR_SPACE Space = JCS_RGB;
  // Has to match Space: 3 for RGB, 1 for grey, 4 for CMYK. Paint writes this many samples for each
  // pixel.
  int Components = 3;
  bool Progressive = false;
  bool Arithmetic = false;
  int Restart = 0;
  bool Subsample = true;
  int Quality = 75;
};

Bytes MakeJpeg(const TJpeg& S) {
  testkit::TJpegSpec Spec;
  Spec.Width = S.Width;
  Spec.Height = S.Height;
  Spec.Space = S.Space;
  Spec.Components = S.Components;
  Spec.Progressive = S.Progressive;
  Spec.Arithmetic = S.Arithmetic;
  Spec.Restart = S.Restart;
  Spec.Subsample = S.Subsample;
  Spec.Quality = S.Quality;
  // A busy pattern of the byte's place in its row, so every block has detail.
  Spec.Paint = [&S](int X, int Y, uint8_t* Sample) {
    for (int C = 0; C < S.Components; ++C) {
      const size_t I = size_t(X) * size_t(S.Components) + size_t(C);
      Sample[C] = uint8_t((I * 11 + size_t(Y) * 7) ^ (I / 5));
    }
  };
  // Paint holds S by reference, which is enough because the encoding happens here, while S is
  // alive.
  return testkit::EncodeJpeg(Spec);
}

void WriteJpegs(const fs::path& Dir) {
  auto Seed = [&](const char* Name, const TJpeg& S) { Save(Dir / Name, MakeJpeg(S)); };
  Seed("baseline.jpg", {});
  Seed("444.jpg", {.Subsample = false});
  Seed("grey.jpg", {.Space = JCS_GRAYSCALE, .Components = 1});
  Seed("progressive.jpg", {.Progressive = true});
  Seed("progressive-grey.jpg", {.Space = JCS_GRAYSCALE, .Components = 1, .Progressive = true});
  Seed("restart.jpg", {.Width = 40, .Restart = 1});
  Seed("arithmetic.jpg", {.Arithmetic = true});
  Seed("arith-progressive.jpg", {.Progressive = true, .Arithmetic = true});
  Seed("cmyk.jpg", {.Space = JCS_CMYK, .Components = 4});
  Seed("tiny.jpg", {.Width = 1, .Height = 1, .Quality = 20});
}

// ---------------------------------------------------------------------------------------------
// MP3

struct TMp3 {
  int Rate = 44100;
  int Channels = 2;
  int Kbps = 128;
  bool Vbr = false;
  bool FreeFormat = false;
  bool Tag = true;
  double Seconds = 0.2;
  size_t Id3Bytes = 0;        // an ID3v2.4 tag of this many bytes in front
  bool TrailingTags = false;  // APEv2 and ID3v1 behind
};

// A tone with an overtone, so the encoder has more than one line to code.
std::vector<int16_t> SeedPcm(const TMp3& S) {
  const int Frames = int(S.Seconds * S.Rate);
  std::vector<int16_t> Pcm;
  Pcm.reserve(size_t(Frames) * size_t(S.Channels));
  // Both channels carry the same value, and the two amplitudes add up to 12000 at most, inside the
  // range of int16_t. The phase step per frame is fixed, so the pitch goes with the rate.
  for (int F = 0; F < Frames; ++F)
    for (int C = 0; C < S.Channels; ++C)
      Pcm.push_back(int16_t(9000 * std::sin(F * 0.07) + 3000 * std::sin(F * 0.5)));
  return Pcm;
}

Bytes MakeMp3(const TMp3& S) {
  Bytes Out = testkit::EncodeMp3(SeedPcm(S), {.Rate = S.Rate,
                                              .Channels = S.Channels,
                                              .Kbps = S.Kbps,
                                              .Vbr = S.Vbr,
                                              .FreeFormat = S.FreeFormat,
                                              .GaplessTag = S.Tag,
                                              .Quality = 7});
  if (S.Id3Bytes > 0) {
    const Bytes Id3 = testkit::Id3v2Tag(4, S.Id3Bytes);
    Out.insert(Out.begin(), Id3.begin(), Id3.end());
  }
  if (S.TrailingTags) {
    // Readers look for ID3v1 in the last 128 bytes of a file, so that tag has to come after the
    // APE one.
    for (const Bytes& Tag : {testkit::ApeTag(), testkit::Id3v1Tag()})
      Out.insert(Out.end(), Tag.begin(), Tag.end());
  }
  return Out;
}

void WriteMp3s(const fs::path& Dir) {
  auto Seed = [&](const char* Name, const TMp3& S) { Save(Dir / Name, MakeMp3(S)); };
  Seed("stereo44.mp3", {});
  Seed("mono22.mp3", {.Rate = 22050, .Channels = 1, .Kbps = 64});
  Seed("mono8-mpeg25.mp3", {.Rate = 8000, .Channels = 1, .Kbps = 16});
  Seed("stereo48-vbr.mp3", {.Rate = 48000, .Vbr = true});
  // A free-format frame header does not state the bit rate, so a reader has to work out the frame
  // length from the distance to the next header.
  Seed("free-format.mp3", {.Kbps = 160, .FreeFormat = true, .Tag = false});
  Seed("untagged.mp3", {.Tag = false});
  Seed("id3.mp3", {.Id3Bytes = testkit::kMinId3v2Bytes});
  Seed("tags.mp3", {.Id3Bytes = 256, .TrailingTags = true});
  // 0.05 seconds at 16000 Hz are 800 samples, fewer than two MPEG-2 frames of 576.
  Seed("mono16-short.mp3", {.Rate = 16000, .Channels = 1, .Kbps = 32, .Seconds = 0.05});
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", Argv[0]);
    return 2;
  }
  const fs::path Root = Argv[1];
  // The streams in Save create no folders, so these must exist before the first write; a folder
  // that is there already is no error.
  for (const char* Kind : {"bmp", "jpeg", "mp3"}) fs::create_directories(Root / Kind);
  WriteBmps(Root / "bmp");
  WriteJpegs(Root / "jpeg");
  WriteMp3s(Root / "mp3");
  return 0;
}
