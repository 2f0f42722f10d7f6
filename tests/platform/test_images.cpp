// The picture readers against small files built here: each case writes a valid BMP or
// JPEG, changes one thing, and checks the decoded pixels or the refusal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "TestMedia.h"
#include "platform/image/Images.h"
#include "testkit/BmpWriter.h"

namespace {

using wvtest::EncodeJpeg;
using wvtest::PeakVirtualKiB;
using wvtest::TJpegSpec;
using namespace testkit::bmp;

namespace fs = std::filesystem;
using platform::EImageError;
using platform::TBitmap;
using platform::TPixel;
using Bytes = std::vector<uint8_t>;

class ImageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Pattern = (fs::temp_directory_path() / "wv_images_XXXXXX").string();
    ASSERT_NE(mkdtemp(Pattern.data()), nullptr);
    Dir_ = Pattern;
  }
  const fs::path& Dir() const { return Dir_; }
  void TearDown() override {
    std::error_code Ec;
    fs::remove_all(Dir_, Ec);
  }
  std::string Write(const std::string& Name, const Bytes& Data) {
    std::string Path = (Dir_ / Name).string();
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
    return Path;
  }
  // Expects the reader to refuse the file with a message naming the file and Problem.
  void ExpectRefused(const std::function<TBitmap(const std::string&)>& Read,
                     const std::string& Path, const std::string& Problem) {
    try {
      Read(Path);
      ADD_FAILURE() << "accepted; expected refusal: " << Problem;
    } catch (const EImageError& E) {
      std::string What = E.what();
      EXPECT_NE(What.find(Path), std::string::npos) << What;
      EXPECT_NE(What.find(Problem), std::string::npos) << What;
    }
  }

 private:
  fs::path Dir_;
};

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// 2x2, 24 bits, bottom-up: top row red, green; bottom row blue, white.
TBmpSpec Rgb24() {
  TBmpSpec S;
  S.Width = 2;
  S.Height = 2;
  S.Pixels = {0xFF, 0, 0,    0xFF, 0xFF, 0xFF, 0, 0,   // bottom row, padded to 8 bytes
              0,    0, 0xFF, 0,    0xFF, 0,    0, 0};  // top row
  return S;
}

// 4x1, 8 bits with a two-colour palette; index 5 lies past the palette.
TBmpSpec Indexed8() {
  TBmpSpec S;
  S.Width = 4;
  S.Depth = 8;
  S.ColorsUsed = 2;
  S.Palette = {kRed, kGreen};
  S.Pixels = {1, 0, 5, 1};
  return S;
}

// 4x2 RLE8, palette red, green, blue. Bottom row: red green blue in absolute mode, then a
// run of one blue; top row: skip two, then two blue.
TBmpSpec Rle8() {
  TBmpSpec S;
  S.Width = 4;
  S.Height = 2;
  S.Depth = 8;
  S.Compression = 1;
  S.ColorsUsed = 3;
  S.Palette = {kRed, kGreen, kBlue};
  S.Pixels = {0, 3, 0, 1, 2, 0,  // absolute: indices 0, 1, 2, padded to a word
              1, 2,              // run: one of index 2
              0, 0,              // end of line
              0, 2, 2, 0,        // delta: two right
              2, 2,              // run: two of index 2
              0, 1};             // end of bitmap
  return S;
}

// 6x1 RLE4: a run alternating indices 1 and 2, then absolute indices 3, 4, 1.
TBmpSpec Rle4() {
  TBmpSpec S;
  S.Width = 6;
  S.Depth = 4;
  S.Compression = 2;
  S.ColorsUsed = 5;
  S.Palette = {0, kRed, kGreen, kBlue, kWhite};
  S.Pixels = {3, 0x12, 0, 3, 0x34, 0x10, 0, 1};
  return S;
}

TBmpSpec WithMasks(std::vector<uint32_t> Masks, uint16_t Depth = 32) {
  TBmpSpec S;
  S.Depth = Depth;
  S.Compression = 3;
  S.Masks = std::move(Masks);
  S.MasksAfterHeader = true;
  S.Pixels = {0, 0, 0, 0};
  return S;
}

struct TDecodeCase {
  const char* Name;
  TBmpSpec Spec;
  int Depth;
  std::vector<std::vector<TPixel>> Rows;  // top row first
};

std::vector<TDecodeCase> DecodeCases() {
  std::vector<TDecodeCase> Cases;
  Cases.push_back({"Rgb24BottomUp", Rgb24(), 24, {{kRed, kGreen}, {kBlue, kWhite}}});

  TBmpSpec TopDown = Rgb24();
  TopDown.Height = -2;
  Cases.push_back({"Rgb24TopDown", TopDown, 24, {{kBlue, kWhite}, {kRed, kGreen}}});

  TBmpSpec V4 = Rgb24();
  V4.HeaderSize = 108;
  Cases.push_back({"V4Header", V4, 24, {{kRed, kGreen}, {kBlue, kWhite}}});

  // Palette indices past the palette decode as black.
  Cases.push_back({"Indexed8", Indexed8(), 8, {{kGreen, kRed, 0, kGreen}}});

  TBmpSpec Four;
  Four.Width = 3;
  Four.Depth = 4;
  Four.Palette = std::vector<uint32_t>(16, 0);
  Four.Palette[1] = kRed;
  Four.Palette[15] = kBlue;
  Four.Pixels = {0x1F, 0x10, 0, 0};
  Cases.push_back({"Indexed4", Four, 8, {{kRed, kBlue, kRed}}});

  TBmpSpec One;
  One.Width = 10;
  One.Depth = 1;
  One.Palette = {kBlue, kWhite};
  One.Pixels = {0b10100000, 0b01000000, 0, 0};
  Cases.push_back({"Indexed1",
                   One,
                   8,
                   {{kWhite, kBlue, kWhite, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kWhite}}});

  TBmpSpec Core;
  Core.HeaderSize = 12;
  Core.Width = 2;
  Core.Depth = 8;
  Core.Palette = std::vector<uint32_t>(256, 0);
  Core.Palette[7] = 0x123456;
  Core.Pixels = {7, 0, 0, 0};
  Cases.push_back({"CoreHeader", Core, 8, {{0x123456, 0}}});

  TBmpSpec Rgb555;  // 5-5-5: 16 of 31 scales to 132
  Rgb555.Width = 4;
  Rgb555.Depth = 16;
  Rgb555.Pixels = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0x42};
  Cases.push_back({"Rgb555", Rgb555, 16, {{kRed, kGreen, kBlue, 0x848484}}});

  TBmpSpec Rgb565;  // masks after a 40-byte header; green 32 of 63 scales to 130
  Rgb565.Width = 2;
  Rgb565.Depth = 16;
  Rgb565.Compression = 3;
  Rgb565.Masks = {0xF800, 0x07E0, 0x001F};
  Rgb565.MasksAfterHeader = true;
  Rgb565.Pixels = {0x00, 0xF8, 0x00, 0x04};
  Cases.push_back({"BitFields565", Rgb565, 16, {{kRed, 0x008200}}});

  TBmpSpec Bgrx;  // BI_RGB at 32 bits keeps the fourth byte as alpha
  Bgrx.Depth = 32;
  Bgrx.Pixels = {0x01, 0x02, 0x03, 0x04};
  Cases.push_back({"Rgb32KeepsFourthByte", Bgrx, 32, {{0x04030201}}});

  TBmpSpec Rgba;  // V5 header, bytes in R, G, B, A order
  Rgba.HeaderSize = 124;
  Rgba.Depth = 32;
  Rgba.Compression = 3;
  Rgba.Masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
  Rgba.Pixels = {0x11, 0x22, 0x33, 0x44};
  Cases.push_back({"V5BitFieldsAlpha", Rgba, 32, {{0x44112233}}});

  TBmpSpec NoAlpha = Rgba;  // a 40-byte header with three masks has no alpha
  NoAlpha.HeaderSize = 40;
  NoAlpha.Masks.pop_back();
  NoAlpha.MasksAfterHeader = true;
  Cases.push_back({"BitFieldsWithoutAlpha", NoAlpha, 32, {{0x00112233}}});

  TBmpSpec AlphaFields = Rgba;  // BI_ALPHABITFIELDS: four masks after a 40-byte header
  AlphaFields.HeaderSize = 40;
  AlphaFields.Compression = 6;
  AlphaFields.MasksAfterHeader = true;
  Cases.push_back({"AlphaBitFields", AlphaFields, 32, {{0x44112233}}});

  TBmpSpec TenBits = WithMasks({0x3FF00000, 0x000FFC00, 0x000003FF});  // keeps the top 8 bits
  TenBits.Pixels = {0x04, 0x00, 0xF8, 0x3F};
  Cases.push_back({"BitFields101010", TenBits, 32, {{0x00FF8001}}});

  TBmpSpec V3 = Rgba;
  V3.HeaderSize = 56;
  Cases.push_back({"V3HeaderAlphaMask", V3, 32, {{0x44112233}}});

  Cases.push_back({"Rle8", Rle8(), 8, {{0, 0, kBlue, kBlue}, {kRed, kGreen, kBlue, kBlue}}});

  TBmpSpec Rle8PastPalette = Rle8();  // indices past the palette decode as black here too
  Rle8PastPalette.Pixels[2] = 9;
  Cases.push_back({"Rle8IndexPastPalette",
                   Rle8PastPalette,
                   8,
                   {{0, 0, kBlue, kBlue}, {0, kGreen, kBlue, kBlue}}});

  Cases.push_back({"Rle4", Rle4(), 8, {{kRed, kGreen, kRed, kBlue, kWhite, kRed}}});
  return Cases;
}

TEST_F(ImageFilesTest, BmpDecodesEveryLayout) {
  for (const TDecodeCase& C : DecodeCases()) {
    SCOPED_TRACE(C.Name);
    TBitmap Bmp = platform::ReadBmpFile(Write(std::string(C.Name) + ".bmp", MakeBmp(C.Spec)));
    ASSERT_EQ(Bmp.Height(), int(C.Rows.size()));
    ASSERT_EQ(Bmp.Width(), int(C.Rows[0].size()));
    EXPECT_EQ(Bmp.BitDepth(), C.Depth);
    for (int Y = 0; Y < Bmp.Height(); ++Y)
      for (int X = 0; X < Bmp.Width(); ++X)
        EXPECT_EQ(Bmp.Pixel(X, Y), C.Rows[Y][X]) << "at " << X << "," << Y;
  }
}

struct TRefusalCase {
  const char* Name;
  TBmpSpec Spec;
  std::function<void(Bytes&)> Mutate;
  const char* Problem;
};

auto Set32(size_t At, uint32_t V) {
  return [=](Bytes& B) { Put32(B, At, V); };
}
auto Set16(size_t At, uint32_t V) {
  return [=](Bytes& B) { Put16(B, At, V); };
}
auto CutTo(size_t Size) {
  return [=](Bytes& B) { B.resize(Size); };
}
auto CutBy(size_t Count) {
  return [=](Bytes& B) { B.resize(B.size() - Count); };
}
auto Keep() {
  return [](Bytes&) {};
}

std::vector<TRefusalCase> RefusalCases() {
  TBmpSpec Rle8PastRow = Rle8();
  Rle8PastRow.Pixels[6] = 2;  // the run after three pixels is one too long
  TBmpSpec Rle8DeltaPast = Rle8();
  Rle8DeltaPast.Pixels[13] = 3;  // the delta jumps three rows up
  TBmpSpec Rle4AsRle8 = Rle4();
  Rle4AsRle8.Compression = 1;
  TBmpSpec TopDownRle = Rle8();
  TopDownRle.Height = -2;
  TBmpSpec ShortAbsolute = Rle4();
  ShortAbsolute.Pixels = {0, 8, 0x12};  // eight pixels announced, two given
  TBmpSpec DataPastLastRow = Rle4();
  DataPastLastRow.Pixels = {0, 0, 2, 0x11, 0, 1};  // a run after the only row has ended

  return {
      {"EmptyFile", Rgb24(), CutTo(0), "empty file"},
      {"ShorterThanHeaders", Rgb24(), CutTo(30), "truncated header"},
      {"NoSignature", Rgb24(), [](Bytes& B) { B[0] = 'X'; }, "not a BMP"},
      {"UnknownHeaderSize", Rgb24(), Set32(14, 41), "unknown header size"},
      {"TwoPlanes", Rgb24(), Set16(kPlanes, 2), "plane"},
      {"Depth2", Rgb24(), Set16(kDepth, 2), "bit depth"},
      {"ZeroWidth", Rgb24(), Set32(kWidth, 0), "empty picture"},
      {"NegativeWidth", Rgb24(), Set32(kWidth, uint32_t(-2)), "empty picture"},
      {"ZeroHeight", Rgb24(), Set32(kHeight, 0), "empty picture"},
      {"HeightIntMin", Rgb24(), Set32(kHeight, uint32_t(INT_MIN)), "bad height"},
      {"Side46341", Rgb24(),
       [](Bytes& B) {
         Put32(B, kWidth, 46341);
         Put32(B, kHeight, 46341);
       },
       "too large"},
      {"SideOverLimit", Rgb24(), Set32(kWidth, platform::kMaxImageSide + 1), "too large"},
      {"PixelsOverLimit", Rgb24(),
       [](Bytes& B) {
         Put32(B, kWidth, platform::kMaxImageSide);
         Put32(B, kHeight, uint32_t(-platform::kMaxImageSide));
       },
       "too large"},
      {"OffsetInsideHeaders", Rgb24(), Set32(kOffBits, 40), "inside the headers"},
      {"OffsetPastEnd", Rgb24(), Set32(kOffBits, 1000), "past the end"},
      {"TruncatedRows", Rgb24(), CutBy(3), "truncated pixel data"},
      {"MissingRow", Rgb24(), Set32(kHeight, 3), "truncated pixel data"},
      {"PaletteOverDepth", Indexed8(), Set32(kColorsUsed, 257), "palette larger"},
      // 256 entries implied by a count of 0, only two in the file
      {"PaletteCutShort", Indexed8(), Set32(kColorsUsed, 0), "truncated palette"},
      {"EmbeddedJpeg", Rgb24(), Set32(kCompression, 4), "JPEG/PNG"},
      {"EmbeddedPng", Rgb24(), Set32(kCompression, 5), "JPEG/PNG"},
      {"UnknownCompression", Rgb24(), Set32(kCompression, 9), "unknown compression"},
      {"Rle8RunPastRowEnd", Rle8PastRow, Keep(), "past the row end"},
      {"Rle8DeltaPastImage", Rle8DeltaPast, Keep(), "delta past the image"},
      {"Rle8MissingEndMarker", Rle8(), CutBy(2), "no end-of-bitmap marker"},
      {"Rle4AbsoluteCutShort", ShortAbsolute, Keep(), "truncated RLE data"},
      {"Rle4DataPastLastRow", DataPastLastRow, Keep(), "past the last row"},
      {"Rle8WithDepth4", Rle4AsRle8, Keep(), "does not match the bit depth"},
      {"Rle8WithDepth24", Rgb24(), Set32(kCompression, 1), "does not match the bit depth"},
      {"TopDownRle", TopDownRle, Keep(), "top-down RLE"},
      {"BitFieldsOn24Bits", WithMasks({0xFF0000, 0xFF00, 0xFF}, 24), Keep(), "16 or 32 bits"},
      {"ZeroMask", WithMasks({0xFF0000, 0, 0xFF}), Keep(), "empty colour"},
      {"OverlappingMasks", WithMasks({0xFF0000, 0x1FF00, 0xFF}), Keep(), "overlapping"},
      {"NonContiguousMask", WithMasks({0xFF0000, 0xF0F0, 0xF}), Keep(), "non-contiguous"},
      {"MaskWiderThanPixel", WithMasks({0x1F0000, 0x07E0, 0x1F}, 16), Keep(), "wider than"},
      {"MasksCutOff", WithMasks({0xFF0000, 0xFF00, 0xFF}), CutTo(60), "truncated bit-field"},
  };
}

TEST_F(ImageFilesTest, BmpRefusesBrokenFiles) {
  for (const TRefusalCase& C : RefusalCases()) {
    SCOPED_TRACE(C.Name);
    Bytes Data = MakeBmp(C.Spec);
    C.Mutate(Data);
    ExpectRefused(platform::ReadBmpFile, Write(std::string(C.Name) + ".bmp", Data), C.Problem);
  }
}

TEST_F(ImageFilesTest, MissingFileAndFolderAreRefused) {
  ExpectRefused(platform::ReadBmpFile, (Dir() / "missing.bmp").string(), "cannot open");
  ExpectRefused(platform::ReadJpegFile, fs::temp_directory_path().string(), "not a regular file");
}

// ---------------------------------------------------------------------------------------------
// JPEG files, encoded here with libjpeg

// Left half red, right half blue; the halves meet on a block boundary.
void PaintRedBlue(int X, int, uint8_t* S) {
  S[0] = X < 8 ? 255 : 0;
  S[1] = 0;
  S[2] = X < 8 ? 0 : 255;
}

TJpegSpec RedBlue() {
  TJpegSpec S;
  S.Paint = PaintRedBlue;
  return S;
}

void ExpectNear(TPixel Got, uint32_t Want) {
  for (int Shift : {0, 8, 16}) {
    int G = int((Got >> Shift) & 0xFF), W = int((Want >> Shift) & 0xFF);
    EXPECT_NEAR(G, W, 3) << std::hex << "got " << Got << " want " << Want;
  }
  EXPECT_EQ(Got >> 24, 0u);
}

struct TJpegDecodeCase {
  const char* Name;
  TJpegSpec Spec;
  uint32_t Left, Right;  // expected colours at (2, 5) and (13, 5)
};

std::vector<TJpegDecodeCase> JpegDecodeCases() {
  TJpegSpec Gray;
  Gray.Space = JCS_GRAYSCALE;
  Gray.Components = 1;
  Gray.Paint = [](int X, int, uint8_t* S) { S[0] = X < 8 ? 0x40 : 0xC0; };

  // Adobe CMYK is stored inverted: 255 is no ink. Cyan ink alone, then magenta alone.
  TJpegSpec Cmyk;
  Cmyk.Space = JCS_CMYK;
  Cmyk.Components = 4;
  Cmyk.Paint = [](int X, int, uint8_t* S) {
    S[0] = X < 8 ? 0 : 255;
    S[1] = X < 8 ? 255 : 0;
    S[2] = 255;
    S[3] = 255;
  };

  TJpegSpec Progressive = RedBlue();
  Progressive.Progressive = true;

  return {{"Rgb", RedBlue(), kRed, kBlue},
          {"Grayscale", Gray, 0x404040, 0xC0C0C0},
          {"AdobeCmyk", Cmyk, 0x00FFFF, 0xFF00FF},
          {"Progressive", Progressive, kRed, kBlue}};
}

TEST_F(ImageFilesTest, JpegDecodesToRgb) {
  for (const TJpegDecodeCase& C : JpegDecodeCases()) {
    SCOPED_TRACE(C.Name);
    TBitmap Bmp = platform::ReadJpegFile(Write(std::string(C.Name) + ".jpg", EncodeJpeg(C.Spec)));
    ASSERT_EQ(Bmp.Width(), 16);
    ASSERT_EQ(Bmp.Height(), 16);
    EXPECT_EQ(Bmp.BitDepth(), 24);
    ExpectNear(Bmp.Pixel(2, 5), C.Left);
    ExpectNear(Bmp.Pixel(13, 5), C.Right);
  }
}

// Position of the frame header's precision byte (after FFCn and the 2-byte length),
// found by walking the marker segments.
size_t FrameHeader(const Bytes& B) {
  for (size_t I = 2; I + 9 < B.size() && B[I] == 0xFF; I += 2 + size_t(B[I + 2] << 8 | B[I + 3])) {
    if (B[I + 1] >= 0xC0 && B[I + 1] <= 0xC3) return I + 4;
  }
  ADD_FAILURE() << "no frame header";
  return 0;
}

auto SetFrameSize(int Width, int Height) {
  return [=](Bytes& B) {
    size_t P = FrameHeader(B);
    B[P + 1] = uint8_t(Height >> 8);
    B[P + 2] = uint8_t(Height);
    B[P + 3] = uint8_t(Width >> 8);
    B[P + 4] = uint8_t(Width);
  };
}

// A legal progressive script of 128 scans on one component: every coefficient gets its
// own first scan and its own refinement scan.
std::vector<jpeg_scan_info> ManyScans() {
  std::vector<jpeg_scan_info> Scans;
  auto Add = [&](int Ss, int Se, int Ah, int Al) {
    jpeg_scan_info S{};
    S.comps_in_scan = 1;
    S.component_index[0] = 0;
    S.Ss = Ss;
    S.Se = Se;
    S.Ah = Ah;
    S.Al = Al;
    Scans.push_back(S);
  };
  Add(0, 0, 0, 1);
  for (int K = 1; K < 64; ++K) Add(K, K, 0, 1);
  Add(0, 0, 1, 0);
  for (int K = 1; K < 64; ++K) Add(K, K, 1, 0);
  return Scans;
}

TEST_F(ImageFilesTest, JpegRefusesBrokenFiles) {
  TJpegSpec Bomb;
  Bomb.Space = JCS_GRAYSCALE;
  Bomb.Components = 1;
  Bomb.Paint = [](int X, int Y, uint8_t* S) { S[0] = uint8_t(X * 16 + Y); };
  Bomb.Scans = ManyScans();

  struct TCase {
    const char* Name;
    TJpegSpec Spec;
    std::function<void(Bytes&)> Mutate;
    const char* Problem;
  } Cases[] = {
      {"NotJpeg", RedBlue(), [](Bytes& B) { B[0] = 'B'; }, "Not a JPEG"},
      {"EmptyFile", RedBlue(), CutTo(0), "empty file"},
      // libjpeg would fill the missing part with grey; a short file is refused instead
      {"TruncatedScan", RedBlue(), CutBy(20), "Premature end"},
      {"TruncatedHeader", RedBlue(), CutTo(200), "Premature end"},
      // must be refused from the header alone, before any pixel memory exists
      {"Huge", RedBlue(), SetFrameSize(65500, 65500), "too large"},
      {"WideOverLimit", RedBlue(), SetFrameSize(platform::kMaxImageSide + 8, 16), "too large"},
      {"ZeroHeight", RedBlue(), SetFrameSize(16, 0), "Empty JPEG image"},
      {"TwelveBit", RedBlue(), [](Bytes& B) { B[FrameHeader(B)] = 12; }, "precision"},
      {"Lossless", RedBlue(), [](Bytes& B) { B[FrameHeader(B) - 3] = 0xC3; }, "Unsupported"},
      {"TooManyScans", Bomb, Keep(), "more than 100 scans"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Bytes Data = EncodeJpeg(C.Spec);
    C.Mutate(Data);
    ExpectRefused(platform::ReadJpegFile, Write(std::string(C.Name) + ".jpg", Data), C.Problem);
  }
}

// A few bytes of broken RLE claiming the largest picture allowed: refused from the stream
// alone, before the 128 MiB picture exists. Run in a fresh process so that its peak
// address-space size starts from a known point.
TEST_F(ImageFilesTest, BrokenRleStreamIsRefusedBeforeThePictureIsAllocatedDeathTest) {
  TBmpSpec Huge = Rle8();
  Huge.Width = platform::kMaxImageSide;
  Huge.Height = int32_t(platform::kMaxImagePixels / platform::kMaxImageSide);
  Huge.Pixels = {4, 1, 0, 0};  // a run, an end of line, then nothing: no end marker
  const std::string Path = Write("huge-rle.bmp", MakeBmp(Huge));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const size_t Before = PeakVirtualKiB();
        bool Refused = false;
        try {
          platform::ReadBmpFile(Path);
        } catch (const EImageError&) {
          Refused = true;
        }
        const size_t GrownKiB = PeakVirtualKiB() - Before;
        std::fprintf(stderr, "refused %d grown %zu KiB\n", Refused, GrownKiB);
        wvtest::ExitChildRemoving(Dir(), Refused && GrownKiB < 32 * 1024);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
