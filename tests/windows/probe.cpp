// Checks, on Windows or under Wine, that the static SDL2, libmpg123 and libjpeg built by
// scripts/windows-deps.sh link into one -static program and work there:
//   probe.exe [TONE.mp3 HZ AMPLITUDE RATE FRAMES]
// SDL: the drivers the game needs are compiled in, video starts on the windows driver and
// a hidden window gets a surface. libjpeg: an image survives a round trip through its SIMD
// encoder and decoder. libmpg123: the MP3 of a sine tone given (made on the host by LAME
// with its gapless tag) decodes, through the feed calls the game makes, to exactly FRAMES
// frames at RATE of a tone at HZ and AMPLITUDE
// (of full scale). Prints each check; exit code 0 when all passed.
#include <SDL.h>
#include <mpg123.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it uses FILE without including it

namespace {

int Failures = 0;

void Check(bool Ok, const char* What, const char* Detail = "") {
  std::printf("%s: %s%s%s\n", Ok ? "ok" : "FAILED", What, *Detail ? " - " : "", Detail);
  if (!Ok) ++Failures;
}

bool HasDriver(int Count, const char* (*Name)(int), const char* Want) {
  for (int I = 0; I < Count; ++I)
    if (std::strcmp(Name(I), Want) == 0) return true;
  return false;
}

void CheckSdl() {
  SDL_version Built, Linked;
  SDL_VERSION(&Built);
  SDL_GetVersion(&Linked);
  char Versions[64];
  std::snprintf(Versions, sizeof Versions, "headers %d.%d.%d, library %d.%d.%d", Built.major,
                Built.minor, Built.patch, Linked.major, Linked.minor, Linked.patch);
  Check(std::memcmp(&Built, &Linked, sizeof Built) == 0, "SDL headers match the library", Versions);

  // Compiled-in drivers are listed before any subsystem starts.
  for (const char* Audio : {"wasapi", "directsound", "winmm"})
    Check(HasDriver(SDL_GetNumAudioDrivers(), SDL_GetAudioDriver, Audio), "SDL audio driver",
          Audio);
  Check(HasDriver(SDL_GetNumVideoDrivers(), SDL_GetVideoDriver, "windows"), "SDL video driver",
        "windows");

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    Check(false, "SDL_Init(SDL_INIT_VIDEO)", SDL_GetError());
    return;
  }
  const char* Driver = SDL_GetCurrentVideoDriver();
  Check(Driver && std::strcmp(Driver, "windows") == 0, "SDL video runs on", Driver ? Driver : "");
  SDL_Window* Window = SDL_CreateWindow("probe", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        64, 48, SDL_WINDOW_HIDDEN);
  SDL_Surface* Surface = Window ? SDL_GetWindowSurface(Window) : nullptr;
  Check(Surface && Surface->w == 64 && Surface->h == 48, "SDL window surface", SDL_GetError());
  if (Surface) {
    SDL_FillRect(Surface, nullptr, SDL_MapRGB(Surface->format, 40, 90, 160));
    Check(SDL_UpdateWindowSurface(Window) == 0, "SDL_UpdateWindowSurface", SDL_GetError());
  }
  if (Window) SDL_DestroyWindow(Window);
  SDL_Quit();
}

struct TJpegError {
  jpeg_error_mgr Pub;  // first, so libjpeg's pointer converts back
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX] = "";
};

void JpegErrorExit(j_common_ptr Info) {
  auto* Err = reinterpret_cast<TJpegError*>(Info->err);
  Info->err->format_message(Info, Err->Message);
  std::longjmp(Err->Jump, 1);
}

// A smooth gradient, which JPEG at high quality keeps to within a few levels: a wrong
// SIMD routine (a register the Windows x64 ABI preserves, say) gives far larger errors.
void CheckJpeg() {
  constexpr int W = 64, H = 48;
  std::vector<unsigned char> Pixels(W * H * 3);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      unsigned char* P = &Pixels[(Y * W + X) * 3];
      P[0] = static_cast<unsigned char>(X * 4);
      P[1] = static_cast<unsigned char>(Y * 5);
      P[2] = static_cast<unsigned char>(128 + X - Y);
    }

  TJpegError Err;
  unsigned char* Encoded = nullptr;
  unsigned long EncodedSize = 0;
  jpeg_compress_struct Out{};  // zeroed: destroying it before creation is then harmless
  Out.err = jpeg_std_error(&Err.Pub);
  Err.Pub.error_exit = JpegErrorExit;
  if (setjmp(Err.Jump)) {
    jpeg_destroy_compress(&Out);
    std::free(Encoded);
    Check(false, "libjpeg encodes", Err.Message);
    return;
  }
  jpeg_create_compress(&Out);
  jpeg_mem_dest(&Out, &Encoded, &EncodedSize);
  Out.image_width = W;
  Out.image_height = H;
  Out.input_components = 3;
  Out.in_color_space = JCS_RGB;
  jpeg_set_defaults(&Out);
  jpeg_set_quality(&Out, 95, TRUE);
  jpeg_start_compress(&Out, TRUE);
  while (Out.next_scanline < Out.image_height) {
    JSAMPROW Row = &Pixels[Out.next_scanline * W * 3];
    jpeg_write_scanlines(&Out, &Row, 1);
  }
  jpeg_finish_compress(&Out);
  jpeg_destroy_compress(&Out);

  std::vector<unsigned char> Decoded(W * H * 3);
  jpeg_decompress_struct In{};
  In.err = jpeg_std_error(&Err.Pub);
  Err.Pub.error_exit = JpegErrorExit;
  if (setjmp(Err.Jump)) {
    jpeg_destroy_decompress(&In);
    std::free(Encoded);
    Check(false, "libjpeg decodes", Err.Message);
    return;
  }
  jpeg_create_decompress(&In);
  jpeg_mem_src(&In, Encoded, EncodedSize);
  jpeg_read_header(&In, TRUE);
  In.out_color_space = JCS_RGB;
  jpeg_start_decompress(&In);
  const bool SizeOk = In.output_width == W && In.output_height == H && In.output_components == 3;
  while (SizeOk && In.output_scanline < In.output_height) {
    JSAMPROW Row = &Decoded[In.output_scanline * W * 3];
    jpeg_read_scanlines(&In, &Row, 1);
  }
  if (SizeOk) jpeg_finish_decompress(&In);
  jpeg_destroy_decompress(&In);
  std::free(Encoded);
  Check(SizeOk, "libjpeg decodes the size it encoded");
  if (!SizeOk) return;

  double Sum = 0;
  int Worst = 0;
  for (size_t I = 0; I < Pixels.size(); ++I) {
    const int D = std::abs(Pixels[I] - Decoded[I]);
    Sum += D;
    if (D > Worst) Worst = D;
  }
  char Detail[96];
  std::snprintf(Detail, sizeof Detail, "%lu bytes, mean error %.2f, worst %d", EncodedSize,
                Sum / Pixels.size(), Worst);
  Check(Sum / Pixels.size() < 2.0 && Worst <= 16, "libjpeg round trip at quality 95", Detail);
}

void CheckMpg123(const char* Path, double Hz, double Amplitude, long Rate, long Frames) {
  Check(mpg123_init() == MPG123_OK, "mpg123_init");
  int Error = MPG123_OK;
  mpg123_handle* Handle = mpg123_new(nullptr, &Error);
  Check(Handle != nullptr, "mpg123_new", mpg123_plain_strerror(Error));
  if (!Handle) return;
  Check(true, "mpg123 decoder", mpg123_current_decoder(Handle));
  if (!Path) {
    mpg123_delete(Handle);
    return;
  }

  std::ifstream File(Path, std::ios::binary);
  const std::vector<unsigned char> Bytes{std::istreambuf_iterator<char>(File), {}};
  Check(!Bytes.empty(), "MP3 read", Path);
  // The game's set-up: 16-bit output only, at any rate, fed from memory.
  mpg123_param(Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_format_none(Handle);
  const long* Rates = nullptr;
  size_t RateCount = 0;
  mpg123_rates(&Rates, &RateCount);
  for (size_t I = 0; I < RateCount; ++I)
    mpg123_format(Handle, Rates[I], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  Check(mpg123_open_feed(Handle) == MPG123_OK, "mpg123_open_feed");
  mpg123_set_filesize(Handle, static_cast<off_t>(Bytes.size()));
  Check(mpg123_feed(Handle, Bytes.data(), Bytes.size()) == MPG123_OK, "mpg123_feed");

  std::vector<short> Samples;
  long GotRate = 0;
  int Channels = 0, Encoding = 0;
  off_t Length = -1;
  for (;;) {
    unsigned char Buffer[16384];
    size_t Got = 0;
    const int Result = mpg123_read(Handle, Buffer, sizeof Buffer, &Got);
    const short* Shorts = reinterpret_cast<const short*>(Buffer);
    Samples.insert(Samples.end(), Shorts, Shorts + Got / sizeof(short));
    if (Result == MPG123_NEW_FORMAT) {
      mpg123_getformat(Handle, &GotRate, &Channels, &Encoding);
      Length = mpg123_length(Handle);
    } else if (Result != MPG123_OK) {
      Check(Result == MPG123_NEED_MORE || Result == MPG123_DONE, "mpg123_read ends cleanly",
            mpg123_plain_strerror(Result));
      break;
    }
  }
  mpg123_delete(Handle);

  char Detail[160];
  const long GotFrames = Channels > 0 ? static_cast<long>(Samples.size()) / Channels : 0;
  std::snprintf(Detail, sizeof Detail, "%ld Hz, %d channels, %ld frames (length said %ld)", GotRate,
                Channels, GotFrames, static_cast<long>(Length));
  Check(GotRate == Rate && Channels == 2 && Encoding == MPG123_ENC_SIGNED_16 &&
            GotFrames == Frames && Length == Frames,
        "mpg123 decodes the whole tone, gapless", Detail);
  if (GotFrames < Rate / 10) return;

  // Upward zero crossings of the left channel give the pitch; the RMS, the level, which
  // LAME's encoding leaves some 5% below the sine's (Debian's native libmpg123 agrees).
  long Crossings = 0;
  double Squares = 0;
  for (long F = 1; F < GotFrames; ++F) {
    if (Samples[2 * (F - 1)] < 0 && Samples[2 * F] >= 0) ++Crossings;
    Squares += double(Samples[2 * F]) * Samples[2 * F];
  }
  const double Pitch = Crossings * double(GotRate) / GotFrames;
  const double Rms = std::sqrt(Squares / GotFrames) / 32767;
  const double WantRms = Amplitude / std::sqrt(2.0);
  std::snprintf(Detail, sizeof Detail, "pitch %.1f Hz (want %.1f), RMS %.3f (want %.3f)", Pitch, Hz,
                Rms, WantRms);
  Check(std::fabs(Pitch - Hz) <= Hz * 0.01 && std::fabs(Rms - WantRms) < WantRms * 0.1,
        "mpg123 output is the tone", Detail);
}

}  // namespace

// SDL.h renames main to SDL_main: SDL2main's WinMain calls it.
int main(int argc, char** argv) {
  if (argc != 1 && argc != 6) {
    std::printf("usage: %s [TONE.mp3 HZ AMPLITUDE RATE FRAMES]\n", argv[0]);
    return 2;
  }
  CheckSdl();
  CheckJpeg();
  if (argc == 6)
    CheckMpg123(argv[1], std::atof(argv[2]), std::atof(argv[3]), std::atol(argv[4]),
                std::atol(argv[5]));
  else
    CheckMpg123(nullptr, 0, 0, 0, 0);
  std::printf("%s\n", Failures ? "probe: FAILED" : "probe: all passed");
  std::fflush(stdout);
  return Failures ? 1 : 0;
}
