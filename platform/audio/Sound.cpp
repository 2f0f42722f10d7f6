/*
 * Holds decoded sounds in blocks that can be played while the rest is still being decoded, and
 * caches the outcome of loading each path. Decoding runs under a mutex, while readers follow two
 * atomics: the count of frames ready and the flag that no more will come. Loading compares the
 * file's size and modification time with the cached entry, so an unchanged file yields the same
 * sound again, with whatever has been decoded of it so far. The helpers at the end decode a sound
 * fully before measuring or copying it.
 */
#include "platform/audio/Sound.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>

#include "platform/audio/Bass.h"
#include "platform/audio/Mp3Decoder.h"
#include "platform/system/Files.h"

namespace platform::audio {

TSound::TSound(int Channels, std::unique_ptr<TSoundDecoder> Decoder)
    : Channels_(Channels), Decoder_(std::move(Decoder)) {}

TSound::~TSound() = default;

// At must be below Ready, or the unsigned subtraction wraps. Run stops at the block's end or at
// Ready, whichever is nearer, so callers loop. Were blocks 100 frames long, At 250 and Ready 320
// would give block 2, offset 50 and a Run of 50.
const int16_t* TSound::FramesAt(size_t At, size_t Ready, size_t& Run) const {
  const size_t Block = At / kBlockFrames, Offset = At % kBlockFrames;
  Run = std::min(kBlockFrames - Offset, Ready - At);
  return Blocks_[Block].get() + Offset * size_t(Channels_);
}

double TSound::SourceSeconds() const {
  // DecodeUntil destroys the decoder under this same mutex and moves its figure into
  // SourceSeconds_, so the length is read from whichever holds it.
  std::lock_guard Lock(DecodeMutex_);
  return Decoder_ ? Decoder_->SourceSeconds() : SourceSeconds_;
}

void TSound::Want(size_t Frames) {
  // A smaller request changes nothing, so among streams sharing a sound the one furthest ahead
  // decides.
  if (Frames > Wanted_.load(std::memory_order_relaxed))
    Wanted_.store(Frames, std::memory_order_relaxed);
}

// Expects one writer at a time, since the frame count is loaded once and then overwritten. On
// false the blocks have run out, but the frames copied before that stay published.
bool TSound::Append(const int16_t* Samples, size_t Frames, int InChannels) {
  size_t At = Ready_.load(std::memory_order_relaxed);
  const size_t C = size_t(Channels_);
  while (Frames > 0) {
    const size_t Block = At / kBlockFrames, Offset = At % kBlockFrames;
    if (Block >= kMaxBlocks) return false;
    if (!Blocks_[Block]) Blocks_[Block] = std::make_unique<int16_t[]>(kBlockFrames * C);
    const size_t Count = std::min(Frames, kBlockFrames - Offset);
    int16_t* To = Blocks_[Block].get() + Offset * C;
    for (size_t F = 0; F < Count; ++F) {
      const int16_t* From = Samples + F * size_t(InChannels);
      if (InChannels == Channels_) {
        std::copy(From, From + C, To + F * C);
      } else if (C == 1) {  // a stereo run in a mono file: both sides
        // The average of two 16-bit values fits 16 bits again: 100 and 301 give 200.
        To[F] = static_cast<int16_t>((int(From[0]) + int(From[1])) / 2);
      } else {  // a mono run in a stereo file: on both sides
        To[F * 2] = To[F * 2 + 1] = From[0];
      }
    }
    Samples += Count * size_t(InChannels);
    Frames -= Count;
    At += Count;
    // Stored after the copy, with release order, so a reader that acquires the new count also sees
    // the block and its samples.
    Ready_.store(At, std::memory_order_release);
  }
  return true;
}

void TSound::Finish(double SourceSeconds) {
  // Written before the flag is released, so whoever acquires Complete_ as true sees the final
  // length and frame count too.
  SourceSeconds_ = SourceSeconds;
  Complete_.store(true, std::memory_order_release);
}

void TSound::DecodeUntil(size_t Frames) {
  std::lock_guard Lock(DecodeMutex_);
  // No decoder means there is nothing left to decode, so repeated calls are harmless.
  if (!Decoder_) return;
  Decoder_->SetSink(this);
  while (ReadyFrames() < Frames && Decoder_->Step()) {
  }
  // Enough frames are ready, so the decoder stays for later. If that was exactly the sound's end,
  // it is marked complete only when a later call asks for more and Step returns false.
  if (ReadyFrames() >= Frames) return;
  // Must be read before the reset below destroys the decoder that knows it.
  const double Seconds = Decoder_->SourceSeconds();
  Decoder_.reset();  // the file's bytes and the decoder go now
  Finish(Seconds);
}

namespace {

struct TFileStamp {
  off_t Size = 0;
  int64_t ModifiedNs = 0;
  bool operator==(const TFileStamp&) const = default;
};

// Windows' stat has whole seconds only.
int64_t ModifiedNs(const struct stat& Info) {
#ifdef _WIN32
  return static_cast<int64_t>(Info.st_mtime) * 1000000000;
#else
  return static_cast<int64_t>(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec;
#endif
}

std::optional<TFileStamp> StampOf(const std::string& Path) {
  struct stat Info {};
  // Directories and other non-regular files count as missing.
  if (stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode)) return std::nullopt;
  return TFileStamp{Info.st_size, ModifiedNs(Info)};
}

// A file's outcome: its sound, or the error that refused it.
struct TCacheEntry {
  TFileStamp Stamp;
  TLoadResult Result;
};

std::mutex CacheMutex;
std::map<std::string, TCacheEntry> Cache;

}  // namespace

TLoadResult LoadSound(const std::string& Path) {
  // Taken before the file is read: if the file changes during loading, the next stamp differs from
  // the cached one and it is loaded again.
  const std::optional<TFileStamp> Stamp = StampOf(Path);
  if (!Stamp) return {nullptr, BASS_ERROR_FILEOPEN};
  {
    // The lock is not held while the file is opened, so a slow decode does not block other
    // lookups. Two threads that miss together both load the file, and the later store stays.
    std::lock_guard Lock(CacheMutex);
    auto Found = Cache.find(Path);
    if (Found != Cache.end() && Found->second.Stamp == *Stamp) return Found->second.Result;
  }
  TLoadResult Result = static_cast<uint64_t>(Stamp->Size) > kMaxFileBytes
                           ? TLoadResult{nullptr, BASS_ERROR_FILEFORM}
                           : backend::OpenSound(Path);
  // A file that cannot be opened at all is tried again: nothing was read.
  if (Result.Sound || Result.Error != BASS_ERROR_FILEOPEN) {
    std::lock_guard Lock(CacheMutex);
    Cache[Path] = TCacheEntry{*Stamp, Result};
  }
  return Result;
}

std::optional<double> DecodedSeconds(const std::string& Path) {
  const std::optional<std::string> Resolved = ResolveFile(Path);
  if (!Resolved) return std::nullopt;
  const TLoadResult Loaded = LoadSound(*Resolved);
  if (!Loaded.Sound) return std::nullopt;
  Loaded.Sound->DecodeAll();
  return Loaded.Sound->SourceSeconds();
}

std::optional<TDecodedPcm> DecodedPcm(const std::string& Path) {
  const std::optional<std::string> Resolved = ResolveFile(Path);
  if (!Resolved) return std::nullopt;
  const TLoadResult Loaded = LoadSound(*Resolved);
  if (!Loaded.Sound) return std::nullopt;
  TSound& Sound = *Loaded.Sound;
  // Without this, ReadyFrames would count only the part decoded so far.
  Sound.DecodeAll();
  TDecodedPcm Pcm;
  Pcm.Channels = Sound.Channels();
  const size_t Frames = Sound.ReadyFrames();
  Pcm.Samples.reserve(Frames * size_t(Pcm.Channels));
  for (size_t At = 0; At < Frames;) {
    size_t Run = 0;
    // Samples are contiguous only within a block, hence one run at a time. At is below Frames
    // here, so Run is at least 1 and the loop ends.
    const int16_t* From = Sound.FramesAt(At, Frames, Run);
    for (size_t I = 0; I < Run * size_t(Pcm.Channels); ++I)
      Pcm.Samples.push_back(float(From[I]) / 32768.0f);
    At += Run;
  }
  return Pcm;
}

}  // namespace platform::audio
