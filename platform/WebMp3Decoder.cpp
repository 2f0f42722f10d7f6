// MP3 in the browser: the page decodes every MP3 of the media tree with the browser's
// own decoder (at the mixer's rate, in stereo) while it loads them, and leaves the
// samples beside the file as "<name>.pcm": interleaved 16-bit little-endian stereo at
// kSampleRate. Here they are read once per file and shared, as the native cache does.
#include <cstdio>
#include <map>
#include <memory>

#include "platform/AudioOutput.h"
#include "platform/Bass.h"
#include "platform/Mp3Decoder.h"

namespace platform::audio {
namespace {

size_t DecodeRuns = 0;
std::map<std::string, TSoundPtr> Cache;

TLoadResult ReadDecoded(const std::string& Path) {
  std::unique_ptr<FILE, int (*)(FILE*)> File(std::fopen((Path + ".pcm").c_str(), "rb"),
                                             &std::fclose);
  if (!File) return {nullptr, BASS_ERROR_FILEFORM};
  auto Sound = std::make_shared<TSound>();
  int16_t Chunk[32768];
  size_t Got = 0;
  while ((Got = std::fread(Chunk, sizeof(int16_t), 32768, File.get())) > 0) {
    Sound->Samples.insert(Sound->Samples.end(), Chunk, Chunk + Got);
    if (Sound->Samples.size() > size_t(kMaxSeconds) * kSampleRate * 2)
      return {nullptr, BASS_ERROR_FILEFORM};
  }
  Sound->Samples.resize(Sound->Samples.size() / 2 * 2);
  if (Sound->Frames() == 0) return {nullptr, BASS_ERROR_FILEFORM};
  Sound->SourceSeconds = double(Sound->Frames()) / kSampleRate;
  return {std::move(Sound), BASS_OK};
}

}  // namespace

// MP3 bytes in memory cannot be decoded synchronously in the browser.
TLoadResult DecodeMp3(const uint8_t* /*Data*/, size_t /*Size*/) {
  ++DecodeRuns;
  return {nullptr, BASS_ERROR_FILEFORM};
}

TLoadResult LoadSound(const std::string& Path) {
  if (auto Found = Cache.find(Path); Found != Cache.end()) return {Found->second, BASS_OK};
  std::unique_ptr<FILE, int (*)(FILE*)> Mp3(std::fopen(Path.c_str(), "rb"), &std::fclose);
  if (!Mp3) return {nullptr, BASS_ERROR_FILEOPEN};
  ++DecodeRuns;
  TLoadResult Result = ReadDecoded(Path);
  if (Result.Sound) Cache[Path] = Result.Sound;
  return Result;
}

size_t DecodeCount() { return DecodeRuns; }

}  // namespace platform::audio
