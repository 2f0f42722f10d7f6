// A look-ahead peak limiter for the mix: the output never exceeds the ceiling, whatever
// the streams add up to. The signal is delayed by the look-ahead, and the gain slides
// down over that time, before a peak arrives, instead of cutting it (which would click).
// Below the ceiling the gain is exactly 1: single sounds pass untouched.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::audio {

class TLimiter {
 public:
  // 2 ms at 44100 Hz: the attack, and the delay the limiter adds to every sound.
  static constexpr size_t kLookAheadFrames = 88;
  // -1 dBFS: room for the rounding to 16 bits and for a card's own conversion.
  static constexpr float kCeiling = 0.8912509f;
  // Gain recovers exponentially with this time constant once the peak has passed, and
  // snaps to 1 when within 0.001 dB: back at 0 dB about 200 ms after a peak.
  static constexpr float kReleaseSeconds = 0.03f;

  TLimiter();
  // Limits Frames interleaved stereo frames of the mix (full scale 1.0) into 16-bit
  // samples, delayed by kLookAheadFrames.
  void Process(const float* In, int16_t* Out, size_t Frames);
  void Reset();
  // The gain applied to the last frame written, 1 when not limiting.
  float Gain() const { return Gain_; }
  // The smallest gain applied since the last call.
  float TakeMinGain();

 private:
  static constexpr size_t kWindow = kLookAheadFrames + 1;
  float HoldMinimum(float Envelope);
  // Every gain is 1 and stays 1 while the input stays under the ceiling.
  bool AtRest() const;
  // Writes the frame leaving the delay line at the current gain and takes Frame in.
  void Shift(const float* Frame, int16_t* Out);
  void PassAtRest(const float* In, int16_t* Out, size_t Frames);

  float Release_;
  float Envelope_ = 1.0f;
  float Gain_ = 1.0f;
  float MinGain_ = 1.0f;
  // The delayed signal.
  std::array<float, kLookAheadFrames * 2> Delay_{};
  size_t DelayAt_ = 0;
  // The envelope's minimum over the last kWindow frames: a queue of rising values with
  // the frame each was seen at.
  std::array<float, kWindow> MinValues_{};
  std::array<uint64_t, kWindow> MinFrames_{};
  size_t MinHead_ = 0, MinCount_ = 0;
  uint64_t Frame_ = 0;
  // The moving average of that minimum over kWindow frames: the gain.
  std::array<float, kWindow> Held_{};
  size_t HeldAt_ = 0;
  double HeldSum_ = kWindow;
};

}  // namespace platform::audio
