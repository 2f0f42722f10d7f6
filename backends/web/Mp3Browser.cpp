// MP3 in the browser: the page decodes every MP3 of the media tree with the browser's
// own decoder (at the mixer's rate, in stereo) and leaves the samples beside the file as
// "<name>.pcm": interleaved 16-bit little-endian stereo at kSampleRate. Here they are read
// whole when the sound is first opened; the cache of Sound.cpp shares them as it does
// natively. The page loads the sounds behind the menu: one opened before its samples are
// there is an empty sound that its streams wait on, filled when they arrive.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/Bass.h"
#include "platform/audio/Mp3Decoder.h"

namespace platform::audio {
namespace {

size_t DecodeRuns = 0;
constexpr int kPcmChannels = 2;

// The sounds opened before their samples came, by their path in the page's list.
std::multimap<std::string, std::weak_ptr<TSound>> Coming;

// clang-format off
// NOLINTNEXTLINE: the body is JavaScript
EM_JS(int, wv_sound_coming, (const char* Path), {
  return typeof WispvireMedia !== 'undefined' && WispvireMedia.coming(UTF8ToString(Path)) ? 1 : 0;
});
// clang-format on

// The program's files sit at the root of its file system, named as the page lists them.
std::string PagePath(const std::string& Path) {
  if (Path.starts_with("./")) return Path.substr(2);
  if (Path.starts_with("/")) return Path.substr(1);
  return Path;
}

// Appends the samples the page left beside Path, its first kMaxSeconds as a sound plays
// them, and ends the sound; false when there are none.
bool FillFromPcm(TSound& Sound, const std::string& Path) {
  std::unique_ptr<FILE, int (*)(FILE*)> File(std::fopen((Path + ".pcm").c_str(), "rb"),
                                             &std::fclose);
  constexpr size_t kMaxFrames = size_t(kMaxSeconds) * kSampleRate;
  int16_t Chunk[32768];
  constexpr size_t kChunkFrames = std::size(Chunk) / kPcmChannels;
  bool Appended = File != nullptr;
  while (Appended && Sound.ReadyFrames() < kMaxFrames) {
    const size_t Wanted = std::min(kChunkFrames, kMaxFrames - Sound.ReadyFrames());
    const size_t Got = std::fread(Chunk, sizeof(int16_t) * kPcmChannels, Wanted, File.get());
    if (Got == 0) break;
    Appended = Sound.Append(Chunk, Got, kPcmChannels);
  }
  Sound.Finish(double(Sound.ReadyFrames()) / kSampleRate);
  return Appended && Sound.ReadyFrames() > 0;
}

}  // namespace

}  // namespace platform::audio

namespace platform {

using namespace audio;  // the seam is the decoder's entry, in its terms

audio::TLoadResult backend::OpenSound(const std::string& Path) {
  ++DecodeRuns;
  auto Sound = std::make_shared<TSound>(kPcmChannels, nullptr);
  const std::string Listed = PagePath(Path);
  if (wv_sound_coming(Listed.c_str()) != 0) {
    Coming.emplace(Listed, Sound);
    return {std::move(Sound), BASS_OK};
  }
  if (!FillFromPcm(*Sound, Path)) return {nullptr, BASS_ERROR_FILEFORM};
  return {std::move(Sound), BASS_OK};
}

// MP3 bytes in memory cannot be decoded synchronously in the browser.
audio::TLoadResult backend::DecodeMp3(const uint8_t* /*Data*/, size_t /*Size*/) {
  ++DecodeRuns;
  return {nullptr, BASS_ERROR_FILEFORM};
}

size_t backend::DecodeCount() {
  return DecodeRuns;
}

}  // namespace platform

// The page has left the samples of the sound at Path (or found it could not decode it:
// the sound then ends empty, as a broken file's would).
extern "C" EMSCRIPTEN_KEEPALIVE void wv_sound_arrived(const char* Path) {
  using namespace platform::audio;
  const auto [From, To] = Coming.equal_range(Path);
  for (auto It = From; It != To; ++It) {
    if (const TSoundPtr Sound = It->second.lock()) FillFromPcm(*Sound, It->first);
  }
  Coming.erase(From, To);
}
