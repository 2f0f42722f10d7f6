// JPEG through libjpeg(-turbo). libjpeg reports fatal errors by longjmp, so the decoding
// happens in one C-style function that holds no object with a destructor; the C++ side turns
// its result into a bitmap or an exception.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/image/Images.h"

namespace platform {
namespace {

constexpr long kJpegMemoryLimit = 256L * 1024 * 1024;
constexpr int kMaxJpegScans = 100;

struct TJpegErrorManager {
  jpeg_error_mgr Pub;  // first, so the libjpeg pointer can be cast back
  std::jmp_buf Escape;
  char Message[JMSG_LENGTH_MAX];
};

struct TJpegOutput {
  unsigned Width = 0;
  unsigned Height = 0;
  uint8_t* Rgb = nullptr;      // malloc'd, 3 bytes a pixel; owned by the caller
  uint8_t* Scratch = nullptr;  // one CMYK row while decoding
  char Error[JMSG_LENGTH_MAX + 64] = {};
};

extern "C" {

void JpegErrorExit(j_common_ptr Info) {
  auto* Err = reinterpret_cast<TJpegErrorManager*>(Info->err);
  (*Info->err->format_message)(Info, Err->Message);
  std::longjmp(Err->Escape, 1);
}

// Warnings stay silent, except that a file ending early is an error: libjpeg would
// otherwise fill the missing part with grey and report success.
void JpegEmitMessage(j_common_ptr Info, int Level) {
  if (Level < 0 && Info->err->msg_code == JWRN_JPEG_EOF) (*Info->err->error_exit)(Info);
  if (Level < 0) ++Info->err->num_warnings;
}

void JpegOutputMessage(j_common_ptr) {}

// Progressive files may hold any number of scans, each decoded over the whole picture.
void JpegProgress(j_common_ptr Info) {
  auto* D = reinterpret_cast<j_decompress_ptr>(Info);
  if (D->input_scan_number > kMaxJpegScans) {
    auto* Err = reinterpret_cast<TJpegErrorManager*>(Info->err);
    std::snprintf(Err->Message, sizeof(Err->Message), "more than %d scans", kMaxJpegScans);
    std::longjmp(Err->Escape, 1);
  }
}

}  // extern "C"

void SetJpegError(TJpegOutput* Out, const char* Text) {
  std::snprintf(Out->Error, sizeof(Out->Error), "%s", Text);
}

// CMYK as Adobe writes it (inverted: 255 means no ink) when an Adobe marker is present,
// plain CMYK otherwise.
void CmykRowToRgb(const uint8_t* Cmyk, uint8_t* Rgb, unsigned Width, bool Inverted) {
  for (unsigned X = 0; X < Width; ++X) {
    unsigned C = Cmyk[4 * X], M = Cmyk[4 * X + 1], Ye = Cmyk[4 * X + 2], K = Cmyk[4 * X + 3];
    if (!Inverted) C = 255 - C, M = 255 - M, Ye = 255 - Ye, K = 255 - K;
    Rgb[3 * X] = uint8_t((C * K + 127) / 255);
    Rgb[3 * X + 1] = uint8_t((M * K + 127) / 255);
    Rgb[3 * X + 2] = uint8_t((Ye * K + 127) / 255);
  }
}

struct TFreeDeleter {
  void operator()(uint8_t* P) const { std::free(P); }
};

// Returns true with Out->Rgb filled, or false with Out->Error set and nothing allocated.
bool DecodeToRgb(const uint8_t* Data, size_t Size, TJpegOutput* Out) {
  jpeg_decompress_struct Info;
  TJpegErrorManager Err;
  jpeg_progress_mgr Progress;
  // Buffers live in *Out, outside this frame, so a longjmp cannot lose track of them.
  Out->Rgb = nullptr;
  Out->Scratch = nullptr;

  Info.err = jpeg_std_error(&Err.Pub);
  Err.Pub.error_exit = JpegErrorExit;
  Err.Pub.emit_message = JpegEmitMessage;
  Err.Pub.output_message = JpegOutputMessage;
  Err.Message[0] = 0;
  if (setjmp(Err.Escape)) {
    SetJpegError(Out, Err.Message);
    std::free(Out->Rgb);
    std::free(Out->Scratch);
    Out->Rgb = Out->Scratch = nullptr;
    jpeg_destroy_decompress(&Info);
    return false;
  }
  jpeg_create_decompress(&Info);
  Info.mem->max_memory_to_use = kJpegMemoryLimit;
  Progress.progress_monitor = JpegProgress;
  Info.progress = &Progress;
  jpeg_mem_src(&Info, Data, static_cast<unsigned long>(Size));
  jpeg_read_header(&Info, TRUE);

  const long long W = Info.image_width, H = Info.image_height;
  const char* Problem = nullptr;
  if (W <= 0 || H <= 0)
    Problem = "empty picture";
  else if (W > kMaxImageSide || H > kMaxImageSide || W * H > kMaxImagePixels)
    Problem = "picture too large";
  else if (Info.data_precision != 8)
    Problem = "only 8-bit samples are supported";
  if (Problem) {
    std::snprintf(Out->Error, sizeof(Out->Error), "%s (%lldx%lld)", Problem, W, H);
    jpeg_destroy_decompress(&Info);
    return false;
  }

  const bool Cmyk = Info.jpeg_color_space == JCS_CMYK || Info.jpeg_color_space == JCS_YCCK;
  Info.out_color_space = Cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&Info);
  Out->Width = Info.output_width;
  Out->Height = Info.output_height;
  const size_t RowBytes = size_t(Out->Width) * 3;
  Out->Rgb = static_cast<uint8_t*>(std::malloc(RowBytes * Out->Height));
  if (Cmyk) Out->Scratch = static_cast<uint8_t*>(std::malloc(size_t(Out->Width) * 4));
  if (!Out->Rgb || (Cmyk && !Out->Scratch)) {
    ERREXIT1(&Info, JERR_OUT_OF_MEMORY, 0);
    return false;  // not reached: the error jumps back above
  }
  while (Info.output_scanline < Info.output_height) {
    uint8_t* Row = Out->Rgb + RowBytes * Info.output_scanline;
    JSAMPROW Target = Cmyk ? Out->Scratch : Row;
    jpeg_read_scanlines(&Info, &Target, 1);
    if (Cmyk) CmykRowToRgb(Out->Scratch, Row, Out->Width, Info.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&Info);
  jpeg_destroy_decompress(&Info);
  std::free(Out->Scratch);
  Out->Scratch = nullptr;
  return true;
}

}  // namespace

TBitmap backend::DecodeJpeg(const std::string& Path, const std::vector<uint8_t>& Data) {
  TJpegOutput Out;
  if (!DecodeToRgb(Data.data(), Data.size(), &Out)) throw EImageError(Path + ": " + Out.Error);
  std::unique_ptr<uint8_t, TFreeDeleter> Owned(Out.Rgb);
  TBitmap Bmp(int(Out.Width), int(Out.Height), 24);
  const uint8_t* Src = Out.Rgb;
  for (unsigned Y = 0; Y < Out.Height; ++Y) {
    TPixel* Dst = Bmp.ScanLine(int(Y));
    for (unsigned X = 0; X < Out.Width; ++X, Src += 3)
      // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult): libjpeg wrote every row
      Dst[X] = (TPixel(Src[0]) << 16) | (TPixel(Src[1]) << 8) | Src[2];
  }
  return Bmp;
}

}  // namespace platform
