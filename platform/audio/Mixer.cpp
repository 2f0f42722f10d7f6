#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/Bass.h"

namespace platform::audio {

TMixer::THandle TMixer::Add(TSoundPtr Sound, uint32_t Flags) {
  std::lock_guard Lock(Mutex_);
  THandle Handle = NextHandle_++;
  if (NextHandle_ == 0) NextHandle_ = 1;  // 0 means "no stream" to the game
  Streams_.emplace(Handle, TStream{std::move(Sound), 0, Flags, false, false});
  return Handle;
}

bool TMixer::Remove(THandle Handle) {
  TSoundPtr Released;  // dropped after the lock, outside the audio thread's way
  std::lock_guard Lock(Mutex_);
  auto Found = Streams_.find(Handle);
  if (Found == Streams_.end()) return false;
  Released = std::move(Found->second.Sound);
  Streams_.erase(Found);
  return true;
}

bool TMixer::Play(THandle Handle, bool Restart) {
  std::lock_guard Lock(Mutex_);
  auto Found = Streams_.find(Handle);
  if (Found == Streams_.end()) return false;
  TStream& Stream = Found->second;
  // Resuming a stream that has played to its end starts it over: nothing is left.
  const bool Ended = Stream.Sound->Complete() && Stream.Position >= Stream.Sound->ReadyFrames();
  if (Restart || Ended) Stream.Position = 0;
  Stream.Playing = true;
  Stream.Finished = false;
  return true;
}

bool TMixer::Stop(THandle Handle) {
  std::lock_guard Lock(Mutex_);
  auto Found = Streams_.find(Handle);
  if (Found == Streams_.end()) return false;
  Found->second.Playing = false;
  Found->second.Finished = true;
  return true;
}

std::optional<uint32_t> TMixer::SetFlags(THandle Handle, uint32_t Flags, uint32_t Mask) {
  std::lock_guard Lock(Mutex_);
  auto Found = Streams_.find(Handle);
  if (Found == Streams_.end()) return std::nullopt;
  uint32_t& Current = Found->second.Flags;
  Current = (Current & ~Mask) | (Flags & Mask);
  return Current;
}

std::optional<bool> TMixer::IsPlaying(THandle Handle) {
  std::lock_guard Lock(Mutex_);
  auto Found = Streams_.find(Handle);
  if (Found == Streams_.end()) return std::nullopt;
  return Found->second.Playing;
}

void TMixer::SetVolume(float Volume) {
  std::lock_guard Lock(Mutex_);
  Volume_ = Volume;
}

void TMixer::SetMuted(bool Muted) {
  std::lock_guard Lock(Mutex_);
  Muted_ = Muted;
  // With nothing playing there is nothing to fade: the next sound starts at the new gain.
  const bool Playing = std::any_of(Streams_.begin(), Streams_.end(),
                                   [](const auto& Entry) { return Entry.second.Playing; });
  if (!Playing) MuteGain_ = Muted ? 0.0f : 1.0f;
}

bool TMixer::Muted() {
  std::lock_guard Lock(Mutex_);
  return Muted_;
}

void TMixer::ReapFinished() {
  std::vector<TSoundPtr> Released;
  std::lock_guard Lock(Mutex_);
  for (auto It = Streams_.begin(); It != Streams_.end();) {
    const TStream& Stream = It->second;
    if ((Stream.Flags & BASS_STREAM_AUTOFREE) && Stream.Finished && !Stream.Playing) {
      Released.push_back(std::move(It->second.Sound));
      It = Streams_.erase(It);
    } else {
      ++It;
    }
  }
}

size_t TMixer::StreamCount() {
  std::lock_guard Lock(Mutex_);
  return Streams_.size();
}

void TMixer::Mix(int16_t* Out, size_t Frames) {
  std::lock_guard Lock(Mutex_);
  while (Frames > 0) {
    const size_t Count = std::min(Frames, kChunkFrames);
    MixChunk(Out, Count);
    Out += Count * 2;
    Frames -= Count;
  }
}

void TMixer::ResetOutput() {
  std::lock_guard Lock(Mutex_);
  Limiter_.Reset();
  InputPeak_ = 0.0f;
}

TMixer::TLimiting TMixer::TakeLimiting() {
  std::lock_guard Lock(Mutex_);
  TLimiting Result{InputPeak_, Limiter_.TakeMinGain(), Limiter_.Gain()};
  InputPeak_ = 0.0f;
  return Result;
}

void TMixer::MixChunk(int16_t* Out, size_t Frames) {
  float* Sum = Sum_.data();
  std::fill(Sum, Sum + Frames * 2, 0.0f);
  for (auto& [Handle, Stream] : Streams_)
    if (Stream.Playing) AddStream(Stream, Sum, Frames);
  // Samples were added as they are (full scale 32768); one multiplication scales the sum.
  const float Scale = Volume_ * kMasterGain / 32768.0f;
  float Peak = InputPeak_;
  for (size_t I = 0; I < Frames * 2; ++I) {
    Sum[I] *= Scale;
    Peak = std::max(Peak, std::fabs(Sum[I]));
  }
  InputPeak_ = Peak;
  ApplyMute(Sum, Frames);
  Limiter_.Process(Sum, Out, Frames);
}

// Heard at full gain the sum is left as it is, bit for bit.
void TMixer::ApplyMute(float* Sum, size_t Frames) {
  if (!Muted_ && MuteGain_ == 1.0f) return;
  const float Step = Muted_ ? -1.0f / kMuteRampFrames : 1.0f / kMuteRampFrames;
  for (size_t F = 0; F < Frames; ++F) {
    MuteGain_ = std::clamp(MuteGain_ + Step, 0.0f, 1.0f);
    Sum[2 * F] *= MuteGain_;
    Sum[2 * F + 1] *= MuteGain_;
  }
}

// Adds the stream's next frames to Sum; a looping stream wraps to its start within
// the same buffer, so the loop has no gap. Where the decoder has not got that far yet the
// stream adds nothing and waits, playing: it has not ended.
void TMixer::AddStream(TStream& Stream, float* Sum, size_t Frames) {
  TSound& Sound = *Stream.Sound;
  const bool Loop = (Stream.Flags & BASS_SAMPLE_LOOP) != 0;
  const bool Stereo = Sound.Channels() == 2;
  size_t Done = 0;
  while (Done < Frames) {
    // Complete first: once it is seen, the frames read after it are all there are.
    const bool Complete = Sound.Complete();
    const size_t Ready = Sound.ReadyFrames();
    if (Stream.Position >= Ready) {
      if (!Complete) break;
      if (!Loop || Ready == 0) {
        Stream.Playing = false;
        Stream.Finished = true;
        return;
      }
      Stream.Position = 0;
      continue;
    }
    size_t Run = 0;
    const int16_t* From = Sound.FramesAt(Stream.Position, Ready, Run);
    Run = std::min(Run, Frames - Done);
    float* To = Sum + Done * 2;
    if (Stereo) {
      for (size_t I = 0; I < Run * 2; ++I) To[I] += static_cast<float>(From[I]);
    } else {
      for (size_t I = 0; I < Run; ++I) {
        To[2 * I] += static_cast<float>(From[I]);
        To[2 * I + 1] += static_cast<float>(From[I]);
      }
    }
    Stream.Position += Run;
    Done += Run;
  }
  if (!Sound.Complete()) {
    Sound.Want(Stream.Position + Frames);
    return;
  }
  // A sound that ends exactly with the buffer has ended now, not at the next call.
  if (Stream.Position >= Sound.ReadyFrames() && !Loop) {
    Stream.Playing = false;
    Stream.Finished = true;
  }
}

void TMixer::DecodeAhead(size_t Frames) {
  std::vector<std::pair<TSoundPtr, size_t>> Needed;
  {
    std::lock_guard Lock(Mutex_);
    for (const auto& [Handle, Stream] : Streams_)
      if (Stream.Playing && !Stream.Sound->Complete())
        Needed.emplace_back(Stream.Sound, Stream.Position + Frames);
  }
  for (const auto& [Sound, Until] : Needed) Sound->DecodeUntil(Until);
}

TMixer& TheMixer() {
  static TMixer Mixer;
  return Mixer;
}

}  // namespace platform::audio
