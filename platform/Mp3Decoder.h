// MP3 files decoded in full to the mixer's format, and kept in a cache shared by
// every stream of the same file: game objects reopen their sounds many times a
// second, and that must cost neither decoding nor copying.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/LargeAlloc.h"

namespace platform::audio {

// A decoded sound: interleaved stereo samples at kSampleRate. Never changed once built.
// Decoded PCM: long tunes fill megabytes, which the large allocator maps in huge pages.
using TSamples = std::vector<int16_t, TLargeAllocator<int16_t>>;

struct TSound {
  TSamples Samples;  // interleaved stereo at kSampleRate
  // The decoded length at the file's own rate, before resampling.
  double SourceSeconds = 0;
  // The file's channels (of its first frame): a mono file plays on both sides.
  int SourceChannels = 2;
  size_t Frames() const { return Samples.size() / 2; }
};
using TSoundPtr = std::shared_ptr<const TSound>;

struct TLoadResult {
  TSoundPtr Sound;  // null on failure
  int Error = 0;    // a BASS error code; BASS_OK with a sound
};

// Larger files are refused without being read.
constexpr size_t kMaxFileBytes = 64u << 20;
// Longer sounds are refused: nothing the game plays lasts that long.
constexpr int kMaxSeconds = 10 * 60;

// Decodes MP3 bytes (no cache). BASS_ERROR_FILEFORM when they are not a usable MP3.
TLoadResult DecodeMp3(const uint8_t* Data, size_t Size);

// The sound of the file at Path (already resolved), from the cache when the file has
// not changed since (same size and modification time), else decoded and cached.
TLoadResult LoadSound(const std::string& Path);

// How many times the decoder ran, for tests of the cache.
size_t DecodeCount();

}  // namespace platform::audio
