/*
 * Feeds raw bytes to the game's decoders and aborts when a result breaks what a caller relies on.
 * For images, LoadImage decodes, reads every pixel and accepts EImageError as a refusal; an
 * exception of another type passes through. For MP3, a refusal must carry an error code, while a
 * decoded sound is played through a mixer of its own.
 */
#include "Loaders.h"

#include <cstdlib>
#include <vector>

#include "platform/audio/Bass.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/Mp3Decoder.h"
#include "platform/image/Images.h"

namespace wvfuzz {
namespace {

// Reads every pixel, so that a row the reader left short shows up under the sanitizers.
void Touch(const platform::TBitmap& Bmp) {
  if (Bmp.Width() <= 0 || Bmp.Height() <= 0) std::abort();
  platform::TPixel Sum = 0;
  for (int Y = 0; Y < Bmp.Height(); ++Y) {
    const platform::TPixel* Row = Bmp.ScanLine(Y);
    for (int X = 0; X < Bmp.Width(); ++X) Sum ^= Row[X];
  }
  // The volatile store keeps the reads above from being optimised away.
  volatile platform::TPixel Sink = Sum;
  (void)Sink;
}

template <class TRead>
void LoadImage(TRead Read, const uint8_t* Data, size_t Size) {
  try {
    Touch(Read(Data, Size, "fuzz-input"));
  } catch (const platform::EImageError&) {
  }
}

}  // namespace

void LoadBmp(const uint8_t* Data, size_t Size) {
  LoadImage(platform::ReadBmpBytes, Data, Size);
}

void LoadJpeg(const uint8_t* Data, size_t Size) {
  LoadImage(platform::ReadJpegBytes, Data, Size);
}

void LoadMp3(const uint8_t* Data, size_t Size) {
  const platform::audio::TLoadResult Loaded = platform::backend::DecodeMp3(Data, Size);
  if (!Loaded.Sound) {
    if (Loaded.Error == platform::BASS_OK) std::abort();  // a failure must say why
    return;
  }
  if (!Loaded.Sound->Complete() || Loaded.Sound->ReadyFrames() == 0) std::abort();
  platform::audio::TMixer Mixer;
  const auto Stream = Mixer.Add(Loaded.Sound, platform::BASS_SAMPLE_LOOP);
  Mixer.Play(Stream, true);
  // Two samples for each of 4096 frames; Mix takes the count in frames.
  std::vector<int16_t> Out(2 * 4096);
  Mixer.Mix(Out.data(), Out.size() / 2);
  Mixer.Remove(Stream);
}

}  // namespace wvfuzz
