#include "platform/Mp3Decoder.h"

#include <mpg123.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>

#include "platform/AudioOutput.h"
#include "platform/Bass.h"

namespace platform::audio {
namespace {

std::atomic<size_t> DecodeRuns{0};

// Bytes handed to mpg123 at a time: its input buffers stay small whatever the file.
constexpr size_t kFeedChunk = 64 * 1024;
// Reads that return nothing in a row before the stream counts as stuck.
constexpr int kMaxIdleReads = 1000;

struct THandleDeleter {
  void operator()(mpg123_handle* Handle) const { mpg123_delete(Handle); }
};
using THandle = std::unique_ptr<mpg123_handle, THandleDeleter>;

THandle NewDecoder() {
  static const bool Initialised = mpg123_init() == MPG123_OK;
  if (!Initialised) return nullptr;
  int Error = MPG123_OK;
  THandle Handle(mpg123_new(nullptr, &Error));
  if (!Handle) return nullptr;
  // ID3v2 tags are skipped unparsed: a forged tag size would otherwise make mpg123
  // allocate whatever the header claims.
  mpg123_param(Handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0);
  // Always 16-bit signed, at the file's own rate and channel count.
  mpg123_format_none(Handle.get());
  const long* Rates = nullptr;
  size_t RateCount = 0;
  mpg123_rates(&Rates, &RateCount);
  for (size_t I = 0; I < RateCount; ++I)
    mpg123_format(Handle.get(), Rates[I], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(Handle.get()) != MPG123_OK) return nullptr;
  return Handle;
}

// Linear interpolation of interleaved stereo from Rate to kSampleRate, appended to Out.
void AppendResampled(const TSamples& In, long Rate, TSamples& Out) {
  const size_t InFrames = In.size() / 2;
  if (InFrames == 0) return;
  if (Rate == kSampleRate) {
    Out.insert(Out.end(), In.begin(), In.end());
    return;
  }
  const size_t OutFrames = static_cast<size_t>(
      (static_cast<uint64_t>(InFrames) * kSampleRate + Rate / 2) / static_cast<uint64_t>(Rate));
  const size_t Start = Out.size();
  Out.resize(Start + OutFrames * 2);
  int16_t* To = Out.data() + Start;
  const double Step = static_cast<double>(Rate) / kSampleRate;
  for (size_t I = 0; I < OutFrames; ++I) {
    const double Position = static_cast<double>(I) * Step;
    const size_t A = std::min(static_cast<size_t>(Position), InFrames - 1);
    const size_t B = std::min(A + 1, InFrames - 1);
    const double Weight = Position - static_cast<double>(A);
    for (size_t C = 0; C < 2; ++C)
      To[I * 2 + C] = static_cast<int16_t>(
          std::lround(In[A * 2 + C] * (1.0 - Weight) + In[B * 2 + C] * Weight));
  }
}

// Collects decoded PCM, stereo at the current rate, and hands each run of one rate to
// the resampler.
class TCollector {
 public:
  explicit TCollector(TSound& Sound) : Sound_(Sound) {}

  void SetFormat(long Rate, int Channels) {
    if (Rate != Rate_) Flush();
    Rate_ = Rate;
    Channels_ = Channels;
  }

  void SetSourceChannels(int Channels) { Sound_.SourceChannels = Channels; }

  // False once the sound has grown past the length limit.
  bool Add(const int16_t* Samples, size_t Count) {
    const size_t Frames = Count / static_cast<size_t>(Channels_);
    // At the output rate the frames go straight into the sound (nothing is pending then:
    // a change of rate flushes); at another rate they wait for the resampler.
    TSamples& Target = Rate_ == kSampleRate ? Sound_.Samples : Pending_;
    const size_t Start = Target.size();
    Target.resize(Start + Frames * 2);
    int16_t* To = Target.data() + Start;
    if (Channels_ == 2) {
      std::copy(Samples, Samples + Frames * 2, To);
    } else {
      for (size_t F = 0; F < Frames; ++F) To[F * 2] = To[F * 2 + 1] = Samples[F];
    }
    Seconds_ += static_cast<double>(Frames) / static_cast<double>(Rate_);
    return Seconds_ <= kMaxSeconds;
  }

  void Flush() {
    AppendResampled(Pending_, Rate_, Sound_.Samples);
    Pending_.clear();
    Sound_.SourceSeconds = Seconds_;
  }

  // Room for the whole sound up front, so that it is not moved while it grows. Frames is
  // only an estimate (a header may lie): it is capped by what FileBytes could hold at the
  // lowest MP3 bit rate, 8 kbit/s, and by the length limit.
  void Reserve(int64_t Frames, size_t FileBytes) {
    constexpr int64_t kLowestBytesPerSecond = 1000;
    const int64_t MaxSeconds = std::min<int64_t>(
        kMaxSeconds, static_cast<int64_t>(FileBytes) / kLowestBytesPerSecond + 1);
    Frames = std::min(Frames, MaxSeconds * kSampleRate);
    if (Frames > 0) Sound_.Samples.reserve(static_cast<size_t>(Frames) * 2);
  }

  // Gives back what the buffers held beyond the decoded sound, unless that is little
  // (shrinking copies the sound).
  void Finish() {
    Flush();
    Pending_ = {};
    TSamples& Samples = Sound_.Samples;
    if (Samples.capacity() > Samples.size() + Samples.size() / 8) Samples.shrink_to_fit();
  }

 private:
  TSound& Sound_;
  TSamples Pending_;
  long Rate_ = kSampleRate;
  int Channels_ = 2;
  double Seconds_ = 0;
};

enum class TReadStep { More, NeedInput, End, TooLong };

// Drains what mpg123 can decode from the input fed so far; FileBytes is the whole input's size.
TReadStep ReadAvailable(mpg123_handle* Handle, TCollector& Collector, bool& SawFormat,
                        size_t FileBytes) {
  int16_t Buffer[8192];
  int IdleReads = 0;
  for (;;) {
    size_t Bytes = 0;
    const int Result = mpg123_read(Handle, Buffer, sizeof Buffer, &Bytes);
    if (Result == MPG123_NEW_FORMAT) {
      long Rate = 0;
      int Channels = 0, Encoding = 0;
      if (mpg123_getformat(Handle, &Rate, &Channels, &Encoding) != MPG123_OK || Rate <= 0 ||
          Channels < 1 || Channels > 2)
        return TReadStep::End;
      Collector.SetFormat(Rate, Channels);
      if (!SawFormat) {
        Collector.SetSourceChannels(Channels);
        const off_t Length = mpg123_length(Handle);  // in frames at Rate, estimated
        if (Length > 0) Collector.Reserve(int64_t(Length) * kSampleRate / Rate, FileBytes);
      }
      SawFormat = true;
    }
    if (Bytes > 0) {
      IdleReads = 0;
      if (!Collector.Add(Buffer, Bytes / sizeof(int16_t))) return TReadStep::TooLong;
    } else if (Result == MPG123_OK && ++IdleReads > kMaxIdleReads) {
      return TReadStep::End;
    }
    if (Result == MPG123_NEED_MORE) return TReadStep::NeedInput;
    if (Result != MPG123_OK && Result != MPG123_NEW_FORMAT) return TReadStep::End;
  }
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& Path, int& Error) {
  std::unique_ptr<FILE, int (*)(FILE*)> File(std::fopen(Path.c_str(), "rb"), &std::fclose);
  Error = BASS_ERROR_FILEOPEN;
  if (!File) return std::nullopt;
  std::vector<uint8_t> Bytes;
  uint8_t Chunk[kFeedChunk];
  for (;;) {
    const size_t Got = std::fread(Chunk, 1, sizeof Chunk, File.get());
    if (Bytes.size() + Got > kMaxFileBytes) {
      Error = BASS_ERROR_FILEFORM;
      return std::nullopt;
    }
    Bytes.insert(Bytes.end(), Chunk, Chunk + Got);
    if (Got < sizeof Chunk) break;
  }
  if (std::ferror(File.get())) return std::nullopt;
  Error = BASS_OK;
  return Bytes;
}

struct TFileStamp {
  off_t Size = 0;
  int64_t ModifiedNs = 0;
  bool operator==(const TFileStamp&) const = default;
};

std::optional<TFileStamp> StampOf(const std::string& Path) {
  struct stat Info {};
  if (stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode)) return std::nullopt;
  return TFileStamp{Info.st_size,
                    static_cast<int64_t>(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec};
}

struct TCacheEntry {
  TFileStamp Stamp;
  TSoundPtr Sound;
};

std::mutex CacheMutex;
std::map<std::string, TCacheEntry> Cache;

}  // namespace

TLoadResult DecodeMp3(const uint8_t* Data, size_t Size) {
  ++DecodeRuns;
  THandle Handle = NewDecoder();
  if (!Handle) return {nullptr, BASS_ERROR_MEM};
  // Lets mpg123 estimate the length from the size and the first frames.
  mpg123_set_filesize(Handle.get(), static_cast<off_t>(std::min<size_t>(Size, kMaxFileBytes)));
  auto Sound = std::make_shared<TSound>();
  TCollector Collector(*Sound);
  bool SawFormat = false;
  size_t Fed = 0;
  TReadStep Step = TReadStep::NeedInput;
  while (Step == TReadStep::NeedInput && Fed < Size) {
    const size_t Count = std::min(kFeedChunk, Size - Fed);
    if (mpg123_feed(Handle.get(), Data + Fed, Count) != MPG123_OK) break;
    Fed += Count;
    Step = ReadAvailable(Handle.get(), Collector, SawFormat, Size);
  }
  if (Step == TReadStep::TooLong || !SawFormat) return {nullptr, BASS_ERROR_FILEFORM};
  Collector.Finish();
  if (Sound->Frames() == 0) return {nullptr, BASS_ERROR_FILEFORM};
  return {std::move(Sound), BASS_OK};
}

TLoadResult LoadSound(const std::string& Path) {
  const std::optional<TFileStamp> Stamp = StampOf(Path);
  if (!Stamp) return {nullptr, BASS_ERROR_FILEOPEN};
  {
    std::lock_guard Lock(CacheMutex);
    auto Found = Cache.find(Path);
    if (Found != Cache.end() && Found->second.Stamp == *Stamp)
      return {Found->second.Sound, BASS_OK};
  }
  if (static_cast<uint64_t>(Stamp->Size) > kMaxFileBytes) return {nullptr, BASS_ERROR_FILEFORM};
  int Error = BASS_OK;
  const std::optional<std::vector<uint8_t>> Bytes = ReadWholeFile(Path, Error);
  if (!Bytes) return {nullptr, Error};
  TLoadResult Result = DecodeMp3(Bytes->data(), Bytes->size());
  if (Result.Sound) {
    std::lock_guard Lock(CacheMutex);
    Cache[Path] = TCacheEntry{*Stamp, Result.Sound};
  }
  return Result;
}

size_t DecodeCount() {
  return DecodeRuns.load();
}

}  // namespace platform::audio
