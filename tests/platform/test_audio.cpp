// The audio library over the Manual output: streams of MP3 files written by the tests
// themselves (encoded with LAME), mixed and checked sample by sample.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TestMedia.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/Bass.h"
#include "platform/audio/Limiter.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/Mp3Decoder.h"

namespace platform {
namespace {

using wvtest::EncodeMp3;
using wvtest::PeakVirtualKiB;
using wvtest::TEncoding;
using wvtest::Tone;

namespace fs = std::filesystem;
using audio::RenderManual;

// One 15 ms game tick at 44100 Hz, rounded down.
constexpr size_t kTickFrames = 661;

class TAudioTest : public testing::Test {
 protected:
  void SetUp() override {
    Dir_ =
        fs::temp_directory_path() / ("wv_audio_" + std::to_string(getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Dir_);
    audio::SelectOutput(audio::TOutputKind::Manual);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    ASSERT_TRUE(BASS_SetVolume(1.0f));
  }
  void TearDown() override {
    audio::SetMuted(false);
    BASS_Free();
    audio::SelectOutput(audio::TOutputKind::Device);
    fs::remove_all(Dir_);
  }

  std::string WriteFile(const std::string& Name, const void* Data, size_t Size) {
    const fs::path Path = Dir_ / Name;
    std::ofstream(Path, std::ios::binary).write(static_cast<const char*>(Data), Size);
    return Path.string();
  }
  std::string WriteMp3(const std::string& Name, const std::vector<int16_t>& Samples,
                       TEncoding Encoding = {}) {
    const std::vector<uint8_t> Bytes = EncodeMp3(Samples, Encoding);
    return WriteFile(Name, Bytes.data(), Bytes.size());
  }
  // A 0.5 s stereo tone at 44100 Hz.
  std::string HalfSecondTone(const std::string& Name = "tone.mp3", double Amplitude = 0.5) {
    return WriteMp3(Name, Tone(0.5, 44100, 2, Amplitude));
  }
  static audio::TSoundPtr Decoded(const std::string& Path) { return audio::LoadSound(Path).Sound; }
  // The decoded sound, whole, as interleaved stereo samples (a mono one on both sides).
  static std::vector<int16_t> Samples(const std::string& Path) {
    const audio::TSoundPtr Sound = Decoded(Path);
    Sound->DecodeAll();
    std::vector<int16_t> Out;
    const size_t Frames = Sound->ReadyFrames();
    for (size_t At = 0; At < Frames;) {
      size_t Run = 0;
      const int16_t* From = Sound->FramesAt(At, Frames, Run);
      for (size_t F = 0; F < Run; ++F) {
        Out.push_back(From[F * size_t(Sound->Channels())]);
        Out.push_back(From[F * size_t(Sound->Channels()) + size_t(Sound->Channels()) - 1]);
      }
      At += Run;
    }
    return Out;
  }
  static std::vector<int16_t> Render(size_t Frames) {
    std::vector<int16_t> Out;
    RenderManual(Frames, &Out);
    return Out;
  }
  static bool Silent(const std::vector<int16_t>& Heard, size_t FromFrame = 0) {
    return std::all_of(Heard.begin() + std::min(Heard.size(), 2 * FromFrame), Heard.end(),
                       [](int16_t S) { return S == 0; });
  }
  // Whether Heard, from frame At on, is Sound from frame From on, for Frames frames, as
  // the mixer scales it: by the master gain and Volume, rounded once.
  static ::testing::AssertionResult Carries(const std::vector<int16_t>& Heard, size_t At,
                                            const std::vector<int16_t>& Sound, size_t From,
                                            size_t Frames, float Volume = 1.0f) {
    if (Heard.size() < 2 * (At + Frames) || Sound.size() < 2 * (From + Frames))
      return ::testing::AssertionFailure() << "too short";
    const float Gain = Volume * audio::TMixer::kMasterGain;
    for (size_t I = 0; I < 2 * Frames; ++I) {
      const float Expected = float(Sound[2 * From + I]) * Gain;
      if (std::fabs(float(Heard[2 * At + I]) - Expected) > 1.0f)
        return ::testing::AssertionFailure()
               << "sample " << I << ": heard " << Heard[2 * At + I] << ", expected " << Expected;
    }
    return ::testing::AssertionSuccess();
  }
  // Every sound reaches the output this many frames after it is mixed.
  const size_t Delay_ = audio::OutputDelayFrames();

  fs::path Dir_;
};

// A player's mute: the sum fades out over a few milliseconds and stays silent, the streams
// play on unheard, and the sound comes back where it has got to by then.
TEST_F(TAudioTest, MuteFadesOutWithoutStoppingAndComesBackWhereTheSoundIs) {
  const std::string Path = WriteMp3("second.mp3", Tone(1.0, 44100, 2, 0.5));
  const std::vector<int16_t> Sound = Samples(Path);
  const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  ASSERT_TRUE(BASS_ChannelPlay(Stream, false));
  constexpr size_t kPart = 4410;
  constexpr size_t kRamp = 441;
  EXPECT_TRUE(Carries(Render(kPart), Delay_, Sound, 0, kPart - Delay_));

  audio::SetMuted(true);
  EXPECT_TRUE(audio::Muted());
  const std::vector<int16_t> Muted = Render(kPart);
  EXPECT_TRUE(Silent(Muted, Delay_ + kRamp));
  // Fading, never louder than the sound, with about a third of its energy (a linear ramp):
  // neither a cut, which clicks, nor a slow fade.
  const float Gain = audio::TMixer::kMasterGain;
  double Faded = 0, Full = 0;
  for (size_t F = Delay_; F < Delay_ + kRamp; ++F) {
    const float Unmuted = float(Sound[2 * (kPart + F - Delay_)]) * Gain;
    ASSERT_LE(std::abs(Muted[2 * F]), std::fabs(Unmuted) + 1) << "frame " << F;
    Faded += double(Muted[2 * F]) * Muted[2 * F];
    Full += double(Unmuted) * Unmuted;
  }
  EXPECT_NEAR(Faded / Full, 1.0 / 3, 0.1);
  EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_PLAYING);

  audio::SetMuted(false);
  const std::vector<int16_t> Back = Render(2 * kPart);
  EXPECT_TRUE(Carries(Back, Delay_ + kRamp, Sound, 2 * kPart + kRamp, kPart));
  BASS_StreamFree(Stream);
}

TEST_F(TAudioTest, StreamPlaysForItsLengthThenReportsStopped) {
  const std::string Path = HalfSecondTone();
  const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  ASSERT_NE(Stream, 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
  const size_t Frames = Samples(Path).size() / 2;
  EXPECT_NEAR(Frames, 22050, 10);  // the LAME tag trims encoder delay and padding

  EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_STOPPED);  // never started
  EXPECT_TRUE(Silent(Render(kTickFrames)));

  ASSERT_TRUE(BASS_ChannelPlay(Stream, false));
  std::vector<int16_t> Heard;
  int Ticks = 0;
  while (BASS_ChannelIsActive(Stream) == BASS_ACTIVE_PLAYING && Ticks < 1000) {
    RenderManual(kTickFrames, &Heard);
    ++Ticks;
  }
  EXPECT_EQ(Ticks, static_cast<int>((Frames + kTickFrames - 1) / kTickFrames));
  EXPECT_NEAR(Ticks, 34, 1);
  RenderManual(Delay_, &Heard);
  EXPECT_TRUE(Silent({Heard.begin(), Heard.begin() + 2 * Delay_}));
  EXPECT_TRUE(Carries(Heard, Delay_, Samples(Path), 0, Frames));
  EXPECT_TRUE(Silent(Heard, Delay_ + Frames));
  EXPECT_TRUE(BASS_StreamFree(Stream));
}

TEST_F(TAudioTest, StopSilencesAndRestartPlaysFromTheBeginning) {
  const std::string Path = HalfSecondTone();
  const std::vector<int16_t> Sound = Samples(Path);
  const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  ASSERT_TRUE(BASS_ChannelPlay(Stream, false));
  Render(5000);

  ASSERT_TRUE(BASS_ChannelStop(Stream));
  EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_STOPPED);
  EXPECT_TRUE(Silent(Render(kTickFrames), Delay_));

  ASSERT_TRUE(BASS_ChannelPlay(Stream, true));
  EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_PLAYING);
  const std::vector<int16_t> Restarted = Render(3000);
  EXPECT_TRUE(Carries(Restarted, Delay_, Sound, 0, 3000 - Delay_));

  // Restarting while playing also goes back to the start.
  ASSERT_TRUE(BASS_ChannelPlay(Stream, true));
  const std::vector<int16_t> Again = Render(1000);
  EXPECT_TRUE(Carries(Again, Delay_, Sound, 0, 1000 - Delay_));
  BASS_StreamFree(Stream);
}

TEST_F(TAudioTest, LoopingStreamWrapsWithoutAGap) {
  const std::string Path = HalfSecondTone();
  const std::vector<int16_t> Sound = Samples(Path);
  const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  EXPECT_EQ(BASS_ChannelFlags(Stream, BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP), BASS_SAMPLE_LOOP);
  ASSERT_TRUE(BASS_ChannelPlay(Stream, true));

  std::vector<int16_t> Heard;
  const size_t Frames = Sound.size() / 2;
  while (Heard.size() < Sound.size() * 5 / 2) RenderManual(kTickFrames, &Heard);
  EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_PLAYING);
  std::vector<int16_t> Thrice = Sound;
  for (int Pass = 0; Pass < 2; ++Pass) Thrice.insert(Thrice.end(), Sound.begin(), Sound.end());
  EXPECT_TRUE(Carries(Heard, Delay_, Thrice, 0, Heard.size() / 2 - Delay_));

  // Without the flag it plays to the end of the current pass and stops.
  EXPECT_EQ(BASS_ChannelFlags(Stream, 0, BASS_SAMPLE_LOOP), 0u);
  Render(Frames);
  EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_STOPPED);
  BASS_StreamFree(Stream);
}

struct TBadFile {
  const char* Name;
  std::vector<uint8_t> Bytes;
  int Error;
};

std::vector<uint8_t> WavHeaderAndSilence() {
  std::vector<uint8_t> Wav = {'R', 'I', 'F',  'F',  36 + 8, 0,   0,    0,    'W', 'A', 'V',
                              'E', 'f', 'm',  't',  ' ',    16,  0,    0,    0,   1,   0,
                              2,   0,   0x44, 0xAC, 0,      0,   0x10, 0xB1, 2,   0,   4,
                              0,   16,  0,    'd',  'a',    't', 'a',  8,    0,   0,   0};
  Wav.resize(Wav.size() + 4000, 0);
  return Wav;
}

std::vector<uint8_t> RandomBytes(size_t Size) {
  std::mt19937 Random(1234);
  std::vector<uint8_t> Bytes(Size);
  for (uint8_t& B : Bytes) B = static_cast<uint8_t>(Random());
  return Bytes;
}

TEST_F(TAudioTest, FilesThatAreNotMp3GiveNoStream) {
  const std::string Text = "just some words, not a sound\n";
  const std::vector<TBadFile> Cases = {
      {"empty.mp3", {}, BASS_ERROR_FILEFORM},
      {"text.mp3", {Text.begin(), Text.end()}, BASS_ERROR_FILEFORM},
      {"wave.mp3", WavHeaderAndSilence(), BASS_ERROR_FILEFORM},
      {"random.mp3", RandomBytes(20000), BASS_ERROR_FILEFORM},
  };
  const size_t Baseline = audio::OpenStreamCount();
  for (const TBadFile& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Path = WriteFile(Case.Name, Case.Bytes.data(), Case.Bytes.size());
    const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
    EXPECT_EQ(Stream, 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), Case.Error);
    EXPECT_FALSE(audio::DecodedSeconds(Path));
    EXPECT_FALSE(BASS_ChannelPlay(Stream, true));
    EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_STOPPED);
  }
  const std::string Missing = (Dir_ / "missing.mp3").string();
  EXPECT_EQ(BASS_StreamCreateFile(false, Missing.c_str(), 0, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
  EXPECT_FALSE(audio::DecodedSeconds(Missing));

  EXPECT_EQ(audio::OpenStreamCount(), Baseline);
  EXPECT_TRUE(Silent(Render(kTickFrames)));
}

TEST_F(TAudioTest, TruncatedFreeFormatFileDoesNotHang) {
  const std::vector<uint8_t> Full =
      EncodeMp3(Tone(0.5, 44100, 2, 0.5), {.Kbps = 160, .FreeFormat = true, .GaplessTag = false});
  // Cut inside the first frame: nothing to play.
  std::string Path = WriteFile("head.mp3", Full.data(), 100);
  EXPECT_EQ(BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
  // Cut later: the whole frames before the cut play, then the stream ends.
  for (size_t Cut : {size_t{700}, Full.size() / 2}) {
    SCOPED_TRACE(Cut);
    Path = WriteFile("cut" + std::to_string(Cut) + ".mp3", Full.data(), Cut);
    const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
    ASSERT_NE(Stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(Stream, true));
    Render(44100);
    EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_STOPPED);
    BASS_StreamFree(Stream);
  }
}

// An ID3v2 header claiming the largest size the format allows (256 MiB) before a few
// bytes: the decoder must not reserve what the header claims. Run in a fresh process so
// that its peak address-space size starts from a known point.
TEST_F(TAudioTest, ForgedId3v2SizeAllocatesNothingLargeDeathTest) {
  std::vector<uint8_t> Bomb = {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
  Bomb.resize(110, 'x');
  const std::string Path = WriteFile("bomb.mp3", Bomb.data(), Bomb.size());
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const size_t Before = PeakVirtualKiB();
        const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
        const int Error = BASS_ErrorGetCode();
        const size_t GrownKiB = PeakVirtualKiB() - Before;
        std::fprintf(stderr, "stream %u error %d grown %zu KiB\n", Stream, Error, GrownKiB);
        wvtest::ExitChildRemoving(
            Dir_, Stream == 0 && Error == BASS_ERROR_FILEFORM && GrownKiB < 32 * 1024);
      },
      testing::ExitedWithCode(0), "");
}

// Two loud tones in phase add up to 1.27 of full scale after the master gain: the limiter
// holds the sum under its ceiling, shaped as it was, and lets go once they end.
TEST_F(TAudioTest, LoudStreamsAreLimitedUnderFullScale) {
  const std::string Path = HalfSecondTone("loud.mp3", 0.9);
  const std::vector<int16_t> Sound = Samples(Path);
  const HSTREAM A = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  const HSTREAM B = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  BASS_ChannelPlay(A, true);
  BASS_ChannelPlay(B, true);
  const size_t Frames = Sound.size() / 2;
  const std::vector<int16_t> Mixed = Render(Frames + Delay_);
  const audio::TMixer::TLimiting Limiting = audio::TheMixer().TakeLimiting();
  EXPECT_GT(Limiting.InputPeak, 1.2f);
  EXPECT_LT(Limiting.MinGain, 0.75f);
  const int Ceiling = int(audio::TLimiter::kCeiling * 32767.0f) + 1;
  int Loudest = 0;
  for (int16_t S : Mixed) Loudest = std::max(Loudest, std::abs(int(S)));
  EXPECT_LE(Loudest, Ceiling);
  EXPECT_GT(Loudest, Ceiling - 400);  // limited, not turned down
  // The same shape: where the sum rises, the output rises (the gain changes slowly).
  int Agree = 0;
  for (size_t F = 4000; F < 20000; ++F)
    Agree += (Mixed[2 * (F + Delay_)] > 0) == (Sound[2 * F] > 0);
  EXPECT_GT(Agree, 15900);
  // Once the tones have ended the gain goes back to 1 within 300 ms.
  Render(size_t(0.3 * 44100));
  EXPECT_EQ(audio::TheMixer().TakeLimiting().Gain, 1.0f);
  BASS_StreamFree(A);
  BASS_StreamFree(B);
}

// A limiter at rest passes quiet buffers straight through its delay line; whether a
// buffer is handled that way or frame by frame must not change a single sample, before,
// during or after a loud burst.
TEST(LimiterTest, QuietBuffersAtRestGiveTheSameSamplesAsOneLongBuffer) {
  std::vector<float> Signal;
  auto AddSine = [&Signal](size_t Frames, float Amplitude) {
    for (size_t F = 0; F < Frames; ++F) {
      const float S = Amplitude * std::sin(float(Signal.size()) * 0.031f);
      Signal.insert(Signal.end(), {S, -S});
    }
  };
  AddSine(3000, 0.5f);
  AddSine(2000, 1.6f);
  AddSine(30000, 0.7f);
  AddSine(1500, 2.5f);
  AddSine(20000, 0.3f);
  const size_t Frames = Signal.size() / 2;

  audio::TLimiter Whole;  // one buffer with peaks over the ceiling: never at rest
  std::vector<int16_t> Expected(Signal.size());
  Whole.Process(Signal.data(), Expected.data(), Frames);

  audio::TLimiter Device;
  std::vector<int16_t> Played(Signal.size());
  for (size_t At = 0; At < Frames; At += 512) {
    const size_t Count = std::min<size_t>(512, Frames - At);
    Device.Process(Signal.data() + 2 * At, Played.data() + 2 * At, Count);
  }
  EXPECT_EQ(Played, Expected);
  EXPECT_EQ(Device.Gain(), 1.0f);
  EXPECT_EQ(Device.TakeMinGain(), Whole.TakeMinGain());
}

TEST_F(TAudioTest, MasterVolumeScalesTheMix) {
  const std::string Path = HalfSecondTone();
  const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  ASSERT_TRUE(BASS_SetVolume(0.25f));
  BASS_ChannelPlay(Stream, true);
  const std::vector<int16_t> Quiet = Render(4000);
  EXPECT_TRUE(Carries(Quiet, Delay_, Samples(Path), 0, 4000 - Delay_, 0.25f));

  for (float Bad : {-0.1f, 1.5f, NAN}) {
    EXPECT_FALSE(BASS_SetVolume(Bad));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
  }
  ASSERT_TRUE(BASS_SetVolume(0.0f));
  EXPECT_TRUE(Silent(Render(1000), Delay_));
  BASS_StreamFree(Stream);
}

TEST_F(TAudioTest, AutoFreeStreamsGoOnceEndedOrStopped) {
  const std::string Path = HalfSecondTone();
  const size_t Baseline = audio::OpenStreamCount();
  const HSTREAM Ends = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, BASS_STREAM_AUTOFREE);
  const HSTREAM Stopped = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  const HSTREAM NeverPlayed =
      BASS_StreamCreateFile(false, Path.c_str(), 0, 0, BASS_STREAM_AUTOFREE);
  EXPECT_EQ(BASS_ChannelFlags(Stopped, BASS_STREAM_AUTOFREE, BASS_STREAM_AUTOFREE),
            BASS_STREAM_AUTOFREE);
  EXPECT_EQ(audio::OpenStreamCount(), Baseline + 3);

  BASS_ChannelPlay(Ends, true);
  BASS_ChannelPlay(Stopped, true);
  Render(1000);
  BASS_ChannelStop(Stopped);
  EXPECT_EQ(audio::OpenStreamCount(), Baseline + 2);
  EXPECT_EQ(BASS_ChannelIsActive(Ends), BASS_ACTIVE_PLAYING);

  Render(22050);
  EXPECT_EQ(BASS_ChannelIsActive(Ends), BASS_ACTIVE_STOPPED);
  EXPECT_EQ(audio::OpenStreamCount(), Baseline + 1);
  EXPECT_FALSE(BASS_StreamFree(Ends));  // already gone
  EXPECT_TRUE(BASS_StreamFree(NeverPlayed));
  EXPECT_EQ(audio::OpenStreamCount(), Baseline);
}

TEST_F(TAudioTest, StreamFreeAcceptsZeroStaleAndClosedDevice) {
  const std::string Path = HalfSecondTone();
  EXPECT_FALSE(BASS_StreamFree(0));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

  const HSTREAM First = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  EXPECT_TRUE(BASS_StreamFree(First));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
  EXPECT_FALSE(BASS_StreamFree(First));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  EXPECT_FALSE(BASS_ChannelPlay(First, true));
  EXPECT_EQ(BASS_ChannelFlags(First, BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP), DWORD(-1));

  const HSTREAM Second = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  EXPECT_NE(Second, First);  // handles are not reused
  BASS_ChannelPlay(Second, true);
  ASSERT_TRUE(BASS_Free());
  std::vector<int16_t> Out;
  RenderManual(kTickFrames, &Out);  // no output open: nothing is mixed
  EXPECT_TRUE(Out.empty());
  EXPECT_TRUE(BASS_StreamFree(Second));
}

TEST_F(TAudioTest, InitStartAndFreeReportTheirErrors) {
  EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
  EXPECT_TRUE(BASS_Start());
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);

  ASSERT_TRUE(BASS_Free());
  EXPECT_FALSE(BASS_Start());
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);

  audio::SelectOutput(audio::TOutputKind::Unavailable);
  EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);

  audio::SelectOutput(audio::TOutputKind::Manual);
  EXPECT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
}

TEST_F(TAudioTest, ReopeningAFileReusesItsDecodedSound) {
  const std::string Path = HalfSecondTone();
  const size_t Before = backend::DecodeCount();
  std::vector<HSTREAM> Streams;
  Streams.reserve(20);
  for (int I = 0; I < 20; ++I)
    Streams.push_back(BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0));
  EXPECT_EQ(backend::DecodeCount(), Before + 1);
  EXPECT_EQ(Decoded(Path), Decoded(Path));  // one shared buffer
  for (HSTREAM Stream : Streams) BASS_StreamFree(Stream);
  // Still cached once every stream of it is gone.
  const HSTREAM Again = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  EXPECT_EQ(backend::DecodeCount(), Before + 1);
  BASS_StreamFree(Again);

  // A file rewritten with other content is decoded again.
  WriteMp3("tone.mp3", Tone(0.3, 44100, 2, 0.5));
  const HSTREAM Changed = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  EXPECT_EQ(backend::DecodeCount(), Before + 2);
  EXPECT_NEAR(double(Samples(Path).size()) / 2, 0.3 * 44100, 10);
  BASS_StreamFree(Changed);
}

// Each file's outcome is remembered while the file stays the same: a file that cannot be
// played costs one attempt however often it is opened, and is looked at again once it
// changes.
TEST_F(TAudioTest, FailuresAreRememberedUntilTheFileChanges) {
  const std::vector<TBadFile> Cases = {
      {"wave.mp3", WavHeaderAndSilence(), BASS_ERROR_FILEFORM},
      {"random.mp3", RandomBytes(20000), BASS_ERROR_FILEFORM},
  };
  for (const TBadFile& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Path = WriteFile(Case.Name, Case.Bytes.data(), Case.Bytes.size());
    const size_t Before = backend::DecodeCount();
    for (int Open = 0; Open < 50; ++Open) {
      ASSERT_EQ(BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0), 0u);
      ASSERT_EQ(BASS_ErrorGetCode(), Case.Error);
    }
    EXPECT_EQ(backend::DecodeCount(), Before + 1);

    // Now a sound under the same name: opened, and then remembered in turn.
    WriteMp3(Case.Name, Tone(0.2, 44100, 2, 0.5));
    const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
    EXPECT_NE(Stream, 0u);
    BASS_StreamFree(BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0));
    EXPECT_EQ(backend::DecodeCount(), Before + 2);
    BASS_StreamFree(Stream);
  }
}

// A tune longer than a few seconds is decoded only in part when opened; the rest comes
// as it plays, and what is heard is the whole file, as a decoding in one go gives it.
TEST_F(TAudioTest, LongSoundsAreDecodedWhileTheyPlay) {
  const std::vector<uint8_t> Bytes =
      EncodeMp3(Tone(12.0, 22050, 1, 0.5, 330), {.Rate = 22050, .Channels = 1});
  const std::string Path = WriteFile("tune.mp3", Bytes.data(), Bytes.size());
  const audio::TLoadResult Whole = backend::DecodeMp3(Bytes.data(), Bytes.size());
  ASSERT_TRUE(Whole.Sound);
  ASSERT_TRUE(Whole.Sound->Complete());
  const size_t Frames = Whole.Sound->ReadyFrames();
  EXPECT_NEAR(Frames, 12 * 44100, 50);

  const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  ASSERT_NE(Stream, 0u);
  const audio::TSoundPtr Opened = Decoded(Path);
  EXPECT_LT(Opened->ReadyFrames(), Frames / 2) << "decoded whole before playing";
  ASSERT_TRUE(BASS_ChannelPlay(Stream, true));
  std::vector<int16_t> Heard;
  int Ticks = 0;
  while (BASS_ChannelIsActive(Stream) == BASS_ACTIVE_PLAYING && Ticks < 2000) {
    RenderManual(kTickFrames, &Heard);
    ++Ticks;
  }
  EXPECT_EQ(size_t(Ticks), (Frames + kTickFrames - 1) / kTickFrames);
  EXPECT_TRUE(Opened->Complete());
  RenderManual(Delay_, &Heard);
  std::vector<int16_t> Expected;
  for (size_t At = 0; At < Frames;) {
    size_t Run = 0;
    const int16_t* From = Whole.Sound->FramesAt(At, Frames, Run);
    for (size_t F = 0; F < Run; ++F) Expected.insert(Expected.end(), 2, From[F]);
    At += Run;
  }
  EXPECT_TRUE(Carries(Heard, Delay_, Expected, 0, Frames));
  EXPECT_TRUE(Silent(Heard, Delay_ + Frames));
  BASS_StreamFree(Stream);
}

// Opened and left alone, a long sound is decoded by the background a few seconds ahead
// of its start, and no further: nothing plays it.
TEST_F(TAudioTest, BackgroundDecodingKeepsAFewSecondsAheadOfTheStreams) {
  const std::vector<uint8_t> Bytes =
      EncodeMp3(Tone(20.0, 8000, 1, 0.5, 330), {.Rate = 8000, .Channels = 1});
  const std::string Path = WriteFile("ahead.mp3", Bytes.data(), Bytes.size());
  const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  ASSERT_NE(Stream, 0u);
  const audio::TSoundPtr Sound = Decoded(Path);
  for (int I = 0; I < 500 && Sound->ReadyFrames() < 5 * 44100; ++I)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(Sound->ReadyFrames(), 5 * 44100);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(Sound->Complete());
  EXPECT_LT(Sound->ReadyFrames(), 7 * 44100);
  BASS_StreamFree(Stream);
}

TEST_F(TAudioTest, MonoAtAnotherRatePlaysOnBothSidesAt44100) {
  const std::string Path =
      WriteMp3("mono.mp3", Tone(0.5, 22050, 1, 0.5, 220), {.Rate = 22050, .Channels = 1});
  const audio::TSoundPtr Sound = Decoded(Path);
  ASSERT_TRUE(Sound);
  EXPECT_EQ(Sound->Channels(), 1);  // kept mono: the mixer plays it on both sides
  const std::vector<int16_t> Stereo = Samples(Path);
  EXPECT_NEAR(double(Stereo.size()) / 2, 22050, 30);
  // The 220 Hz tone stays at 220 Hz: count rising zero crossings over the middle.
  int Crossings = 0;
  for (size_t F = 4410; F + 1 < 4410 + 22050 / 2; ++F)
    Crossings += Stereo[2 * F] < 0 && Stereo[2 * F + 2] >= 0;
  EXPECT_NEAR(Crossings, 55, 1);
  // Heard on both sides alike.
  const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  BASS_ChannelPlay(Stream, true);
  const std::vector<int16_t> Heard = Render(8000);
  for (size_t F = Delay_; F < 8000; ++F) ASSERT_EQ(Heard[2 * F], Heard[2 * F + 1]);
  EXPECT_TRUE(Carries(Heard, Delay_, Stereo, 0, 8000 - Delay_));
  BASS_StreamFree(Stream);

  const std::optional<double> Seconds = audio::DecodedSeconds(Path);
  ASSERT_TRUE(Seconds);
  EXPECT_NEAR(*Seconds, 0.5, 0.01);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// The game's own sounds through the real mixer, on the manual output.
class TGameMixTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("MEDIA/SND/tir.mp3")) GTEST_SKIP() << "no generated MEDIA here";
    audio::SelectOutput(audio::TOutputKind::Manual);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    ASSERT_TRUE(BASS_SetVolume(1.0f));
  }
  void TearDown() override {
    for (HSTREAM Stream : Streams_) BASS_StreamFree(Stream);
    BASS_Free();
    audio::SelectOutput(audio::TOutputKind::Device);
  }
  HSTREAM Start(const char* Name) {
    const std::string Path = std::string("MEDIA/SND/") + Name;
    const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
    EXPECT_NE(Stream, 0u) << Name;
    BASS_ChannelPlay(Stream, true);
    Streams_.push_back(Stream);
    return Stream;
  }
  std::vector<HSTREAM> Streams_;
};

constexpr size_t kSliceFrames = 220;  // 5 ms
constexpr double kSliceSeconds = double(kSliceFrames) / 44100;

int FullScaleSamples(const std::vector<int16_t>& Samples) {
  return int(std::count_if(Samples.begin(), Samples.end(),
                           [](int16_t S) { return S == 32767 || S == -32768; }));
}

// One sound alone never reaches the limiter: it passes without any change of gain.
TEST_F(TGameMixTest, EverySoundAlonePassesTheLimiterUntouched) {
  for (const char* Name :
       {"tir.mp3", "CanardVole.mp3", "CanardTombe.mp3", "CanardSol.mp3", "chienMarche.mp3",
        "chienSaute.mp3", "ChienRamasse.mp3", "ChienCry.mp3", "intro.mp3", "gameover.mp3"}) {
    SCOPED_TRACE(Name);
    const HSTREAM Stream = Start(Name);
    audio::TheMixer().TakeLimiting();
    for (int Slice = 0; Slice < 40 * 200 && BASS_ChannelIsActive(Stream) == BASS_ACTIVE_PLAYING;
         ++Slice)
      RenderManual(kSliceFrames);
    const audio::TMixer::TLimiting Limiting = audio::TheMixer().TakeLimiting();
    EXPECT_LT(Limiting.InputPeak, audio::TLimiter::kCeiling);
    EXPECT_EQ(Limiting.MinGain, 1.0f);
  }
}

// The most the game plays at once: two ducks' wing beats, a tune and the dog, three
// shots within 300 ms, both ducks falling and landing. No sample reaches full scale, and
// the limiter lets go within 300 ms of the last peak it had to hold.
TEST_F(TGameMixTest, TheBusiestMomentNeverReachesFullScale) {
  struct TCue {
    double At;
    const char* Name;
  };
  const std::vector<TCue> Cues = {
      {0.0, "intro.mp3"},       {0.0, "ChienRamasse.mp3"}, {0.0, "CanardVole.mp3"},
      {0.05, "CanardVole.mp3"}, {0.5, "tir.mp3"},          {0.65, "tir.mp3"},
      {0.8, "tir.mp3"},         {0.6, "CanardTombe.mp3"},  {0.85, "CanardTombe.mp3"},
      {1.5, "CanardSol.mp3"},   {1.55, "CanardSol.mp3"},   {1.6, "chienSaute.mp3"},
  };
  std::vector<bool> Started(Cues.size(), false);
  std::vector<int16_t> Heard;
  double LastPeak = -1, Quietest = 1;
  std::vector<double> GainAt;
  for (int Slice = 0; Slice < int(4.0 / kSliceSeconds); ++Slice) {
    const double Now = Slice * kSliceSeconds;
    for (size_t I = 0; I < Cues.size(); ++I)
      if (!Started[I] && Cues[I].At <= Now) {
        Start(Cues[I].Name);
        Started[I] = true;
      }
    // The wing beats start again whenever they end, as a flying duck's turns do.
    for (size_t I = 2; I < 4; ++I)
      if (BASS_ChannelIsActive(Streams_[I]) == BASS_ACTIVE_STOPPED)
        BASS_ChannelPlay(Streams_[I], true);
    RenderManual(kSliceFrames, &Heard);
    const audio::TMixer::TLimiting Limiting = audio::TheMixer().TakeLimiting();
    if (Limiting.InputPeak > audio::TLimiter::kCeiling) LastPeak = Now;
    Quietest = std::min(Quietest, double(Limiting.MinGain));
    if (LastPeak >= 0 && Now - LastPeak > 0.3) {
      EXPECT_EQ(Limiting.MinGain, 1.0f)
          << "still limiting " << Now - LastPeak << " s after the peak";
    }
  }
  RecordProperty("limiter_last_peak_s", std::to_string(LastPeak));
  RecordProperty("limiter_min_gain_db", std::to_string(20 * std::log10(Quietest)));
  EXPECT_EQ(FullScaleSamples(Heard), 0);
  int Loudest = 0;
  for (int16_t S : Heard) Loudest = std::max(Loudest, std::abs(int(S)));
  EXPECT_LE(Loudest, int(audio::TLimiter::kCeiling * 32767) + 1);
  EXPECT_GT(Loudest, 8000) << "the mix is heard";
}

}  // namespace
}  // namespace platform
