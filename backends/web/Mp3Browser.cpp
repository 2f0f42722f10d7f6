// MP3 in the browser: the page decodes every MP3 of the media tree with the browser's
// own decoder (at the mixer's rate, in stereo) while it loads them, and leaves the
// samples beside the file as "<name>.pcm": interleaved 16-bit little-endian stereo at
// kSampleRate. Here they are read whole when the sound is first opened; the cache of
// Sound.cpp shares them as it does natively.
#include <cstdio>
#include <memory>

#include "platform/audio/Bass.h"
#include "platform/audio/Mp3Decoder.h"

namespace platform::audio {
namespace {

size_t DecodeRuns = 0;
constexpr int kPcmChannels = 2;

}  // namespace

TLoadResult OpenSound(const std::string& Path) {
  ++DecodeRuns;
  std::unique_ptr<FILE, int (*)(FILE*)> File(std::fopen((Path + ".pcm").c_str(), "rb"),
                                             &std::fclose);
  if (!File) return {nullptr, BASS_ERROR_FILEFORM};
  auto Sound = std::make_shared<TSound>(kPcmChannels, nullptr);
  int16_t Chunk[32768];
  size_t Got = 0;
  while ((Got = std::fread(Chunk, sizeof(int16_t), std::size(Chunk), File.get())) > 0) {
    if (!Sound->Append(Chunk, Got / kPcmChannels, kPcmChannels)) {
      return {nullptr, BASS_ERROR_FILEFORM};
    }
  }
  if (Sound->ReadyFrames() == 0) return {nullptr, BASS_ERROR_FILEFORM};
  Sound->Finish(double(Sound->ReadyFrames()) / kSampleRate);
  return {std::move(Sound), BASS_OK};
}

// MP3 bytes in memory cannot be decoded synchronously in the browser.
TLoadResult DecodeMp3(const uint8_t* /*Data*/, size_t /*Size*/) {
  ++DecodeRuns;
  return {nullptr, BASS_ERROR_FILEFORM};
}

size_t DecodeCount() {
  return DecodeRuns;
}

}  // namespace platform::audio
