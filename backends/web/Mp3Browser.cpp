// MP3 in the browser: the page decodes every MP3 of the media tree with the browser's
// own decoder (at the mixer's rate, in stereo) and leaves the samples beside the file as
// "<name>.pcm": interleaved 16-bit little-endian stereo at kSampleRate. Here they are read
// whole when the sound is first opened; the cache of Sound.cpp shares them as it does
// natively. The page loads the sounds behind the menu: one opened before its samples are
// there is an empty sound that its streams wait on, filled when they arrive, a slice at a
// time, so that a long tune holds the page's thread for no more than a slice.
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

// Appends to Sound the samples the page has left beside Path that follow those it holds,
// its first kMaxSeconds as a sound plays them, at most MaxFrames of them. Once the file is
// Complete and read to its end the sound ends. Whether more are left to read now;
// Appended, whether any could be read.
bool FillFromPcm(TSound& Sound, const std::string& Path, size_t MaxFrames, bool Complete,
                 bool& Appended) {
  std::unique_ptr<FILE, int (*)(FILE*)> File(std::fopen((Path + ".pcm").c_str(), "rb"),
                                             &std::fclose);
  constexpr size_t kFrameBytes = sizeof(int16_t) * kPcmChannels;
  constexpr size_t kMaxFrames = size_t(kMaxSeconds) * kSampleRate;
  int16_t Chunk[32768];
  constexpr size_t kChunkFrames = std::size(Chunk) / kPcmChannels;
  Appended = File != nullptr &&
             std::fseek(File.get(), long(Sound.ReadyFrames() * kFrameBytes), SEEK_SET) == 0;
  const size_t Until = std::min(kMaxFrames, Sound.ReadyFrames() + MaxFrames);
  bool AtEnd = Sound.ReadyFrames() >= kMaxFrames;
  while (Appended && !AtEnd && Sound.ReadyFrames() < Until) {
    const size_t Wanted = std::min(kChunkFrames, Until - Sound.ReadyFrames());
    const size_t Got = std::fread(Chunk, kFrameBytes, Wanted, File.get());
    if (Got > 0) Appended = Sound.Append(Chunk, Got, kPcmChannels);
    AtEnd = Got < Wanted || Sound.ReadyFrames() >= kMaxFrames;
  }
  if (!Appended || (Complete && AtEnd)) Sound.Finish(double(Sound.ReadyFrames()) / kSampleRate);
  Appended = Appended && Sound.ReadyFrames() > 0;
  return Appended && !AtEnd;
}

// The frames wv_sound_arrived appends to each waiting sound per call: about 0.7 s, the
// page's slice (media.js), short enough to leave the page free between slices.
constexpr size_t kSliceFrames = size_t(1) << 15;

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
  bool Appended = false;
  FillFromPcm(*Sound, Path, kMaxSeconds * size_t(kSampleRate), true, Appended);
  if (!Appended) return {nullptr, BASS_ERROR_FILEFORM};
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

// The page has left more samples of the sound at Path, all of them once Complete (or found
// it could not decode it: the sound then ends empty, as a broken file's would): each sound
// waiting for them gets the next slice. 1 while some are left, for the page to call again
// once it has let the browser run; 0 once every waiting sound has what there is.
extern "C" EMSCRIPTEN_KEEPALIVE int wv_sound_arrived(const char* Path, int Complete) {
  using namespace platform::audio;
  const auto [From, To] = Coming.equal_range(Path);
  bool More = false;
  for (auto It = From; It != To; ++It) {
    bool Appended = false;
    if (const TSoundPtr Sound = It->second.lock())
      More = FillFromPcm(*Sound, It->first, kSliceFrames, Complete != 0, Appended) || More;
  }
  if (Complete != 0 && !More) Coming.erase(From, To);
  return More ? 1 : 0;
}
