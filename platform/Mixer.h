// The mixer behind the BASS calls: the open streams, their play state, and the sum
// of those playing. The game's thread changes streams; the output's thread (SDL's
// audio callback) calls Mix. One mutex guards both, held only for short work, and
// the audio thread never allocates nor frees: streams are created and destroyed on
// the game's thread only.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/Mp3Decoder.h"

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
  void SetVolume(float Volume);
  // Frees the auto-free streams that have ended or were stopped.
  void ReapFinished();
  size_t StreamCount();

  // Writes the next Frames stereo frames of the mix (audio thread).
  void Mix(int16_t* Out, size_t Frames);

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

  void MixChunk(int16_t* Out, size_t Frames);
  static void AddStream(TStream& Stream, int32_t* Sum, size_t Frames);

  std::mutex Mutex_;
  std::unordered_map<THandle, TStream> Streams_;
  THandle NextHandle_ = 1;
  float Volume_ = 1.0f;
  std::array<int32_t, kChunkFrames * 2> Sum_{};
};

// The one mixer of the process.
TMixer& TheMixer();

// The output device that pulls from the mixer (AudioOutput.cpp), for the BASS calls.
// Opens the output chosen by SelectOutput; returns a BASS error code.
int OpenOutput();
void StartOutput();
void CloseOutput();
bool OutputIsOpen();

}  // namespace platform::audio
