// Decoded sounds shared by every stream of the same file, and the cache that keeps them:
// game objects reopen their sounds many times a second, and that must cost neither
// decoding nor copying. A sound may still be decoding while it plays: its frames are
// written in blocks that never move, and what is ready never changes. The cache remembers
// failures too, so a file that cannot be played costs one attempt until it changes.
// The decoding itself is the backend's (platform/audio/Mp3Decoder.h).
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioOutput.h"

namespace platform::audio {

// Larger files are refused without being read.
constexpr size_t kMaxFileBytes = 64u << 20;
// The most of a sound that plays: a longer one plays its first kMaxSeconds, then ends.
// Nothing the game plays lasts that long; the limit bounds a sound's memory.
constexpr int kMaxSeconds = 10 * 60;
// Sounds up to this long are decoded whole when opened.
constexpr double kWholeSeconds = 3.0;

class TSound;

// What fills a sound that is still decoding; used under the sound's decode mutex only.
class TSoundDecoder {
 public:
  virtual ~TSoundDecoder() = default;
  // Where decoded frames go from now on.
  virtual void SetSink(TSound* Sound) = 0;
  // Decodes a little more; false once the file is done.
  virtual bool Step() = 0;
  // The length in seconds at the file's own rate, of what is decoded so far.
  virtual double SourceSeconds() const = 0;
};

// A decoded sound at kSampleRate, mono or interleaved stereo as its file is, in blocks
// that never move once written. Frames below ReadyFrames never change, and may be read
// from any thread while the decoder appends more.
class TSound {
 public:
  static constexpr size_t kBlockFrames = size_t{1} << 15;  // 0.74 s

  // A sound that Decoder fills, or, without one, that its owner fills and finishes.
  TSound(int Channels, std::unique_ptr<TSoundDecoder> Decoder);
  ~TSound();
  TSound(const TSound&) = delete;
  TSound& operator=(const TSound&) = delete;

  int Channels() const { return Channels_; }
  // The frames decoded so far; once Complete, the sound's length.
  size_t ReadyFrames() const { return Ready_.load(std::memory_order_acquire); }
  bool Complete() const { return Complete_.load(std::memory_order_acquire); }
  // The samples from frame At (below ReadyFrames) to the end of its block, and their
  // number of frames, at most Ready - At.
  const int16_t* FramesAt(size_t At, size_t Ready, size_t& Run) const;
  // The length in seconds at the file's own rate, of what is decoded so far.
  double SourceSeconds() const;

  // Decodes until Frames are ready or the sound is complete (any thread but the audio one).
  void DecodeUntil(size_t Frames);
  void DecodeAll() { DecodeUntil(SIZE_MAX); }
  // How far the streams playing it have asked (the mixer's thread); the background
  // decoder keeps ahead of it.
  void Want(size_t Frames);
  size_t Wanted() const { return Wanted_.load(std::memory_order_relaxed); }

  // Appends decoded frames of InChannels channels (the decoder, under DecodeMutex_).
  // False when the block table is full (the length limit).
  bool Append(const int16_t* Samples, size_t Frames, int InChannels);
  // Ends the sound, SourceSeconds long at its file's rate: what is ready is all there is.
  void Finish(double SourceSeconds);

 private:
  static constexpr size_t kMaxBlocks = size_t(kMaxSeconds) * kSampleRate / kBlockFrames + 2;

  const int Channels_;
  std::atomic<size_t> Ready_{0};
  std::atomic<bool> Complete_{false};
  std::atomic<size_t> Wanted_{0};
  std::array<std::unique_ptr<int16_t[]>, kMaxBlocks> Blocks_;
  mutable std::mutex DecodeMutex_;
  std::unique_ptr<TSoundDecoder> Decoder_;  // null once complete
  double SourceSeconds_ = 0;
};
using TSoundPtr = std::shared_ptr<TSound>;

struct TLoadResult {
  TSoundPtr Sound;  // null on failure
  int Error = 0;    // a BASS error code; BASS_OK with a sound
};

// The sound of the file at Path (already resolved), or the reason it cannot be played,
// from the cache when the file has not changed since (same size and modification time);
// else opened by the decoder's OpenSound (Mp3Decoder.h) and cached.
TLoadResult LoadSound(const std::string& Path);

// Decodes a sound file whole through the same decoder the streams use and returns its
// length in seconds at its own rate; nothing when it cannot be decoded.
std::optional<double> DecodedSeconds(const std::string& Path);

// A sound file as the mixer gets it, decoded whole, with full scale at 1.0, in the file's
// own channels (mono or interleaved stereo) at kSampleRate: for measuring what the game
// plays.
struct TDecodedPcm {
  std::vector<float> Samples;
  int Channels = 2;
};
std::optional<TDecodedPcm> DecodedPcm(const std::string& Path);

}  // namespace platform::audio
