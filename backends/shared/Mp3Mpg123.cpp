// MP3 through libmpg123, at the mixer's rate. A short sound is decoded whole when it is
// opened; a long one (a tune) only its first moments, and the rest while it plays, by a
// thread of its own that stays a few seconds ahead of the furthest stream. A sound plays
// at most its first kMaxSeconds: the limit counts decoded frames, never the file's size,
// which tags (a cover picture) make as large as they like.
#include "platform/audio/Mp3Decoder.h"

#include <mpg123.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/Bass.h"
#include "platform/system/ReadFile.h"

namespace platform::audio {
namespace {

std::atomic<size_t> DecodeRuns{0};

// Bytes handed to mpg123 at a time: its input buffers stay small whatever the file.
constexpr size_t kFeedChunk = 16 * 1024;
// Reads that return nothing in a row before the stream counts as stuck.
constexpr int kMaxIdleReads = 1000;
// What a long sound has decoded when it is opened, and how far the background decoder
// keeps ahead of the streams that play it.
constexpr size_t kPrimeFrames = kSampleRate / 2;
constexpr size_t kLeadFrames = kSampleRate * 5;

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
  // ID3v2 tags (the ones that open the file are gone already) are skipped unparsed: a
  // forged tag size would otherwise make mpg123 allocate whatever the header claims.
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

// The size of the ID3v2 tag at At, header and footer included, or 0 when none starts
// there. The size is the tag's own claim, untrusted: it may run past the file's end.
size_t Id3v2TagSize(const uint8_t* At, size_t Left) {
  if (Left < 10 || At[0] != 'I' || At[1] != 'D' || At[2] != '3' || At[3] == 0xFF || At[4] == 0xFF)
    return 0;
  size_t Body = 0;
  for (size_t I = 6; I < 10; ++I) {
    if ((At[I] & 0x80) != 0) return 0;  // not seven bits a byte: not a tag
    Body = Body << 7 | At[I];
  }
  const bool Footer = At[3] == 4 && (At[5] & 0x10) != 0;
  return 10 + Body + (Footer ? 10 : 0);
}

// Drops the ID3v2 tags that open the file (a tagger may write several): mpg123 would
// copy each whole into its input buffers only to skip it, and the file's bytes stay in
// memory while the sound plays. A cover picture can be most of the file.
void DropLeadingId3v2(std::vector<uint8_t>& Bytes) {
  size_t Start = 0;
  while (const size_t Tag = Id3v2TagSize(Bytes.data() + Start, Bytes.size() - Start))
    Start = std::min(Bytes.size(), Start + Tag);
  if (Start == 0) return;
  Bytes.erase(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(Start));
  Bytes.shrink_to_fit();
}

// Linear interpolation from one rate to kSampleRate, fed a run of frames at a time.
// Output frame J lies at input position J * Step; it is made once the input frame after
// that position has arrived, or at the end of the run, where the last frame repeats.
class TResampler {
 public:
  void Start(long Rate, int Channels) {
    Step_ = static_cast<double>(Rate) / kSampleRate;
    Rate_ = Rate;
    Channels_ = Channels;
    InFrames_ = OutFrames_ = 0;
  }
  long Rate() const { return Rate_; }

  // Resamples Frames frames of In; Emit(Samples, Frames) receives the output.
  template <class EmitFn>
  bool Add(const int16_t* In, size_t Frames, EmitFn&& Emit) {
    const size_t C = size_t(Channels_);
    Window_.assign(Last_.begin(), Last_.begin() + long(InFrames_ > 0 ? C : 0));
    const uint64_t First = InFrames_ > 0 ? InFrames_ - 1 : 0;  // input frame of Window_[0]
    Window_.insert(Window_.end(), In, In + Frames * C);
    InFrames_ += Frames;
    Out_.clear();
    for (;;) {
      const double Position = double(OutFrames_) * Step_;
      const auto A = static_cast<uint64_t>(Position);
      if (A + 1 >= InFrames_) break;
      Interpolate(A - First, Position - double(A), 1);
      ++OutFrames_;
    }
    if (Frames > 0) Last_.assign(In + (Frames - 1) * C, In + Frames * C);
    return Out_.empty() || Emit(Out_.data(), Out_.size() / C);
  }

  // Ends the run: the frames between the last input frame's position and the run's
  // length at the output rate.
  template <class EmitFn>
  bool Finish(EmitFn&& Emit) {
    if (InFrames_ == 0) return true;
    const auto Total = static_cast<uint64_t>(
        (InFrames_ * uint64_t(kSampleRate) + uint64_t(Rate_) / 2) / uint64_t(Rate_));
    Window_ = Last_;
    Out_.clear();
    for (; OutFrames_ < Total; ++OutFrames_) Interpolate(0, 0.0, 0);
    InFrames_ = 0;
    return Out_.empty() || Emit(Out_.data(), Out_.size() / size_t(Channels_));
  }

 private:
  void Interpolate(uint64_t At, double Weight, uint64_t Next) {
    const size_t C = size_t(Channels_);
    for (size_t Ch = 0; Ch < C; ++Ch) {
      const double From = Window_[At * C + Ch], To = Window_[(At + Next) * C + Ch];
      Out_.push_back(static_cast<int16_t>(std::lround(From * (1.0 - Weight) + To * Weight)));
    }
  }

  double Step_ = 1.0;
  long Rate_ = kSampleRate;
  int Channels_ = 2;
  uint64_t InFrames_ = 0, OutFrames_ = 0;
  std::vector<int16_t> Last_, Window_, Out_;
};

}  // namespace

// The decoding of one file: its bytes, mpg123 fed from them a piece at a time, and the
// resampler. Used under the sound's decode mutex only. Until the sound exists (it needs
// the file's channels) decoded samples wait in Pending_.
class TDecoderState final : public TSoundDecoder {
 public:
  TDecoderState(std::vector<uint8_t> Bytes, THandle Handle)
      : Bytes_(std::move(Bytes)), Handle_(std::move(Handle)) {}

  // Reads up to the first format. False when there is none.
  bool Open() {
    while (!Format_ && Step()) {
    }
    return Format_.has_value();
  }
  int Channels() const { return Format_ ? Format_->Channels : 2; }
  double SourceSeconds() const override {
    return EarlierSeconds_ + (Format_ ? double(RunFrames_) / double(Format_->Rate) : 0.0);
  }

  void SetSink(TSound* Sound) override {
    Sink_ = Sound;
    if (Pending_.empty()) return;
    const std::vector<int16_t> Waiting = std::move(Pending_);
    Pending_.clear();
    Deliver(Waiting.data(), Waiting.size() / size_t(Format_->Channels), Format_->Channels);
    if (RunOpen_) FinishRun();
    RunOpen_ = false;
  }

  // False once the file has ended (or failed, or reached the length limit).
  bool Step() override {
    if (Ended_) return false;
    int16_t Buffer[4096];
    size_t Bytes = 0;
    const int Result = mpg123_read(Handle_.get(), Buffer, sizeof Buffer, &Bytes);
    if (Result == MPG123_NEW_FORMAT && !NewFormat()) return End();
    if (Bytes > 0) {
      IdleReads_ = 0;
      if (!Add(Buffer, Bytes / sizeof(int16_t))) return End();
    } else if (Result == MPG123_OK && ++IdleReads_ > kMaxIdleReads) {
      return End();
    }
    if (Result == MPG123_NEED_MORE) {
      if (Fed_ >= Bytes_.size()) return End();
      const size_t Count = std::min(kFeedChunk, Bytes_.size() - Fed_);
      if (mpg123_feed(Handle_.get(), Bytes_.data() + Fed_, Count) != MPG123_OK) return End();
      Fed_ += Count;
    } else if (Result != MPG123_OK && Result != MPG123_NEW_FORMAT) {
      return End();
    }
    return true;
  }

 private:
  struct TFormat {
    long Rate;
    int Channels;
  };

  bool NewFormat() {
    long Rate = 0;
    int Channels = 0, Encoding = 0;
    if (mpg123_getformat(Handle_.get(), &Rate, &Channels, &Encoding) != MPG123_OK || Rate <= 0 ||
        Channels < 1 || Channels > 2)
      return false;
    if (Format_) FinishRun();
    EarlierSeconds_ = SourceSeconds();
    RunFrames_ = 0;
    Format_ = TFormat{Rate, Channels};
    Resampler_.Start(Rate, Channels);
    return true;
  }

  // Frames of the current run that still fit under the length limit; exact while the
  // file keeps one rate.
  uint64_t RoomInRun() const {
    const double Left =
        (kMaxSeconds - EarlierSeconds_) * double(Format_->Rate) - double(RunFrames_);
    return Left > 0 ? static_cast<uint64_t>(Left) : 0;
  }

  // Takes the samples that fit under the length limit; false once it is reached.
  bool Add(const int16_t* Samples, size_t Count) {
    const int C = Format_->Channels;
    const size_t Frames = size_t(std::min<uint64_t>(Count / size_t(C), RoomInRun()));
    RunFrames_ += Frames;
    if (!Sink_) {
      Pending_.insert(Pending_.end(), Samples, Samples + Frames * size_t(C));
    } else if (!Deliver(Samples, Frames, C)) {
      return false;
    }
    return RoomInRun() > 0;
  }

  bool Deliver(const int16_t* Samples, size_t Frames, int C) {
    if (Format_->Rate == kSampleRate) return Sink_->Append(Samples, Frames, C);
    return Resampler_.Add(Samples, Frames,
                          [&](const int16_t* Out, size_t N) { return Sink_->Append(Out, N, C); });
  }

  // The end of a run at one rate: the resampler's last frames.
  void FinishRun() {
    if (!Sink_ || !Format_) return;
    const int C = Format_->Channels;
    Resampler_.Finish([&](const int16_t* Out, size_t N) { return Sink_->Append(Out, N, C); });
  }

  bool End() {
    if (!Ended_) {
      if (Sink_)
        FinishRun();
      else
        RunOpen_ = true;  // finished once the sound exists
    }
    Ended_ = true;
    return false;
  }

  std::vector<uint8_t> Bytes_;
  THandle Handle_;
  size_t Fed_ = 0;
  int IdleReads_ = 0;
  bool Ended_ = false;
  bool RunOpen_ = false;
  std::optional<TFormat> Format_;
  double EarlierSeconds_ = 0;  // of the runs at other rates before this one
  uint64_t RunFrames_ = 0;     // of this run, at its rate
  TResampler Resampler_;
  std::vector<int16_t> Pending_;
  TSound* Sink_ = nullptr;
};

namespace {

// The thread that decodes long sounds while they play: every few tens of milliseconds it
// brings each one to kLeadFrames past what its streams have asked for.
class TBackgroundDecoder {
 public:
  static TBackgroundDecoder& Get() {
    static TBackgroundDecoder Decoder;
    return Decoder;
  }
  void Add(const TSoundPtr& Sound) {
    std::lock_guard Lock(Mutex_);
    Sounds_.push_back(Sound);
    if (!Thread_.joinable()) Thread_ = std::thread([this] { Run(); });
    Wake_.notify_one();
  }
  ~TBackgroundDecoder() {
    {
      std::lock_guard Lock(Mutex_);
      Stop_ = true;
    }
    Wake_.notify_one();
    if (Thread_.joinable()) Thread_.join();
  }

 private:
  void Run() {
    std::unique_lock Lock(Mutex_);
    while (!Stop_) {
      std::vector<std::weak_ptr<TSound>> Now = Sounds_;
      Lock.unlock();
      for (const std::weak_ptr<TSound>& Weak : Now)
        if (const TSoundPtr Sound = Weak.lock()) Sound->DecodeUntil(Sound->Wanted() + kLeadFrames);
      Lock.lock();
      std::erase_if(Sounds_, [](const std::weak_ptr<TSound>& Weak) {
        const TSoundPtr Sound = Weak.lock();
        return !Sound || Sound->Complete();
      });
      Wake_.wait_for(Lock, std::chrono::milliseconds(40));
    }
  }

  std::mutex Mutex_;
  std::condition_variable Wake_;
  std::vector<std::weak_ptr<TSound>> Sounds_;
  bool Stop_ = false;
  std::thread Thread_;
};

// Opens a decoder over Bytes, reads up to the format, and makes the sound with the
// frames decoded so far.
TLoadResult StartSound(std::vector<uint8_t> Bytes) {
  ++DecodeRuns;
  DropLeadingId3v2(Bytes);
  THandle Handle = NewDecoder();
  if (!Handle) return {nullptr, BASS_ERROR_MEM};
  auto State = std::make_unique<TDecoderState>(std::move(Bytes), std::move(Handle));
  if (!State->Open()) return {nullptr, BASS_ERROR_FILEFORM};
  const int Channels = State->Channels();
  auto Sound = std::make_shared<TSound>(Channels, std::move(State));
  Sound->DecodeUntil(1);
  if (Sound->ReadyFrames() == 0) return {nullptr, BASS_ERROR_FILEFORM};
  return {std::move(Sound), BASS_OK};
}

}  // namespace

}  // namespace platform::audio

namespace platform {

using namespace audio;  // the seam is the decoder's entry, in its terms

// Reads and opens the file; a long sound is left to the background decoder.
audio::TLoadResult backend::OpenSound(const std::string& Path) {
  TFileBytes File = ReadWholeFile(Path, kMaxFileBytes);
  if (File.Problem == TReadProblem::TooLarge) return {nullptr, BASS_ERROR_FILEFORM};
  if (File.Problem != TReadProblem::None) return {nullptr, BASS_ERROR_FILEOPEN};
  TLoadResult Result = StartSound(std::move(File.Bytes));
  if (!Result.Sound) return Result;
  Result.Sound->DecodeUntil(static_cast<size_t>(kWholeSeconds * kSampleRate) + 1);
  if (!Result.Sound->Complete()) {
    Result.Sound->DecodeUntil(kPrimeFrames);
    TBackgroundDecoder::Get().Add(Result.Sound);
  }
  return Result;
}

audio::TLoadResult backend::DecodeMp3(const uint8_t* Data, size_t Size) {
  TLoadResult Result = StartSound(std::vector<uint8_t>(Data, Data + Size));
  if (Result.Sound) Result.Sound->DecodeAll();
  return Result;
}

size_t backend::DecodeCount() {
  return DecodeRuns.load();
}

}  // namespace platform
