// The mixer behind the BASS calls: the open streams, their play state, and the sum
// of those playing, summed in floating point and limited to 16 bits. The game's thread changes
// streams; the output's thread (SDL's audio callback) calls Mix. One mutex guards both, held only
// for short work, and the audio thread never allocates nor frees: streams are created and destroyed
// on the game's thread only.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/audio/Limiter.h"
#include "platform/audio/Sound.h"

namespace platform::audio {

class TMixer {
 public:
  using THandle = uint32_t;

  // A stopped stream at position 0. Flags are BASS channel flags.
  THandle Add(TSoundPtr Sound, uint32_t Flags);
  bool Remove(THandle Handle);
  bool Play(THandle Handle, bool Restart);
  bool Stop(THandle Handle);
  // The new flags, or nothing for an unknown handle.
  std::optional<uint32_t> SetFlags(THandle Handle, uint32_t Flags, uint32_t Mask);
  // Nothing for an unknown handle.
  std::optional<bool> IsPlaying(THandle Handle);
  // The device volume (0 to 1) that BASS_SetVolume sets, on top of kMasterGain.
  void SetVolume(float Volume);
  // Silences the whole mix, or lets it be heard again, over a short ramp: streams go on
  // playing, so they are where they would have been when the sound comes back.
  void SetMuted(bool Muted);
  bool Muted();
  // Frees the auto-free streams that have ended or were stopped.
  void ReapFinished();
  size_t StreamCount();

  // Writes the next Frames stereo frames of the mix (audio thread).
  void Mix(int16_t* Out, size_t Frames);
  // Decodes what the playing streams need for the next Frames frames, here and now: for
  // an output whose clock is the caller's, which must not depend on the background
  // decoder's pace (not on the audio thread).
  void DecodeAhead(size_t Frames);
  // Starts the output afresh: nothing of the limiter's delay line is left.
  void ResetOutput();

  // What the limiter did since the last call: the highest peak of the sum before it and
  // the smallest gain it applied (full scale 1.0).
  struct TLimiting {
    float InputPeak = 0.0f;
    float MinGain = 1.0f;
    float Gain = 1.0f;  // the gain at the last frame mixed
  };
  TLimiting TakeLimiting();

  // Every sound is scaled by this before the sum: the generated sounds peak at most 6 dB
  // under full scale, so a few loud ones at once stay under the limiter's ceiling.
  static constexpr float kMasterGain = 0.7079458f;  // -3 dB

 private:
  struct TStream {
    TSoundPtr Sound;
    size_t Position = 0;  // in frames
    uint32_t Flags = 0;
    bool Playing = false;
    // Ended or stopped: an auto-free stream may go.
    bool Finished = false;
  };
  static constexpr size_t kChunkFrames = 1024;
  // The mute ramp's length: short enough to feel at once, long enough not to click.
  static constexpr float kMuteRampFrames = 441.0f;  // 10 ms

  void ApplyMute(float* Sum, size_t Frames);

  void MixChunk(int16_t* Out, size_t Frames);
  static void AddStream(TStream& Stream, float* Sum, size_t Frames);

  std::mutex Mutex_;
  std::unordered_map<THandle, TStream> Streams_;
  THandle NextHandle_ = 1;
  float Volume_ = 1.0f;
  bool Muted_ = false;
  float MuteGain_ = 1.0f;  // 1 heard, 0 silent, in between while ramping
  std::array<float, kChunkFrames * 2> Sum_{};
  TLimiter Limiter_;
  float InputPeak_ = 0.0f;
};

// The one mixer of the process.
TMixer& TheMixer();

}  // namespace platform::audio
