#include "platform/audio/Limiter.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioOutput.h"

namespace platform::audio {

// Why the output stays under the ceiling: a peak read at frame k needs a gain of at most
// Ceiling / peak; the envelope takes that value at once, the held minimum keeps it for the
// window's kWindow frames, so every value averaged for the frame that leaves the delay
// line with that peak (frames k to k + kLookAheadFrames) is at most that gain.

TLimiter::TLimiter() : Release_(1.0f - std::exp(-1.0f / (kReleaseSeconds * float(kSampleRate)))) {
  Reset();
}

void TLimiter::Reset() {
  Envelope_ = Gain_ = MinGain_ = 1.0f;
  Delay_.fill(0.0f);
  DelayAt_ = 0;
  MinHead_ = MinCount_ = 0;
  Frame_ = 0;
  Held_.fill(1.0f);
  HeldAt_ = 0;
  HeldSum_ = kWindow;
}

float TLimiter::TakeMinGain() {
  const float Min = MinGain_;
  MinGain_ = Gain_;
  return Min;
}

float TLimiter::HoldMinimum(float Envelope) {
  if (MinCount_ > 0 && MinFrames_[MinHead_] + kWindow <= Frame_) {
    MinHead_ = (MinHead_ + 1) % kWindow;
    --MinCount_;
  }
  while (MinCount_ > 0 && MinValues_[(MinHead_ + MinCount_ - 1) % kWindow] >= Envelope) --MinCount_;
  const size_t Tail = (MinHead_ + MinCount_) % kWindow;
  MinValues_[Tail] = Envelope;
  MinFrames_[Tail] = Frame_;
  ++MinCount_;
  return MinValues_[MinHead_];
}

bool TLimiter::AtRest() const {
  return Envelope_ == 1.0f && Gain_ == 1.0f && (MinCount_ == 0 || MinValues_[MinHead_] == 1.0f) &&
         std::all_of(Held_.begin(), Held_.end(), [](float Held) { return Held == 1.0f; });
}

void TLimiter::Shift(const float* Frame, int16_t* Out) {
  float* Delayed = &Delay_[2 * DelayAt_];
  for (size_t C = 0; C < 2; ++C) {
    const float Sample = std::clamp(Delayed[C] * Gain_, -kCeiling, kCeiling);
    Out[C] = static_cast<int16_t>(std::lrint(Sample * 32767.0f));
  }
  Delayed[0] = Frame[0];
  Delayed[1] = Frame[1];
  DelayAt_ = (DelayAt_ + 1) % kLookAheadFrames;
}

// At rest, a buffer under the ceiling leaves every gain at 1: each frame would find the
// envelope at 1, push a 1 that empties the queue of minima, and add a 1 that replaces a 1
// in the average. Only the delay line moves; the queue ends holding the last frame's 1.
void TLimiter::PassAtRest(const float* In, int16_t* Out, size_t Frames) {
  for (size_t F = 0; F < Frames; ++F) Shift(In + 2 * F, Out + 2 * F);
  Frame_ += Frames;
  MinCount_ = 1;
  MinValues_[MinHead_] = 1.0f;
  MinFrames_[MinHead_] = Frame_ - 1;
  HeldAt_ = (HeldAt_ + Frames) % kWindow;
}

void TLimiter::Process(const float* In, int16_t* Out, size_t Frames) {
  const auto UnderCeiling = [](float S) { return std::fabs(S) <= kCeiling; };
  if (Frames > 0 && AtRest() && std::all_of(In, In + 2 * Frames, UnderCeiling)) {
    PassAtRest(In, Out, Frames);
    return;
  }
  for (size_t F = 0; F < Frames; ++F, ++Frame_) {
    const float Left = In[2 * F], Right = In[2 * F + 1];
    const float Peak = std::max(std::fabs(Left), std::fabs(Right));
    const float Needed = Peak > kCeiling ? kCeiling / Peak : 1.0f;
    Envelope_ = std::min(Needed, Envelope_ + (1.0f - Envelope_) * Release_);
    if (Envelope_ > 0.99989f) Envelope_ = 1.0f;

    const float Held = HoldMinimum(Envelope_);
    HeldSum_ += double(Held) - double(Held_[HeldAt_]);
    Held_[HeldAt_] = Held;
    HeldAt_ = (HeldAt_ + 1) % kWindow;
    // The sum of kWindow ones is exact; rounding must not leave a gain of 0.9999999.
    Gain_ = std::min(1.0f, float(HeldSum_ / double(kWindow)));
    MinGain_ = std::min(MinGain_, Gain_);
    Shift(In + 2 * F, Out + 2 * F);
  }
}

}  // namespace platform::audio
