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
#include "platform/AudioOutput.h"
#include "platform/Bass.h"
#include "platform/Mp3Decoder.h"

namespace platform {
namespace {

using wvtest::EncodeMp3;
using wvtest::Tone;
using wvtest::PeakVirtualKiB;
using wvtest::TEncoding;

namespace fs = std::filesystem;
using audio::RenderManual;

// One 15 ms game tick at 44100 Hz, rounded down.
constexpr size_t kTickFrames = 661;

// Gives each test an open device that makes no sound and advances only when the test asks for
// frames, so results do not depend on timing. A test writes an MP3 into its own folder, opens it
// as a stream, starts it, renders some frames and compares them with the decoded samples of the
// same file. The kind of output has to be selected before BASS_Init, which opens it. Output,
// volume and stream count are shared by the whole process, so tests set them up afresh or compare
// against a count taken at their start.
class TAudioTest : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests apart, even when several run at once in
    // separate processes.
    Dir_ =
        fs::temp_directory_path() / ("wv_audio_" + std::to_string(getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Dir_);
    audio::SelectOutput(audio::TOutputKind::Manual);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    // Full volume is what lets tests compare rendered and decoded samples for equality; one test
    // here ends with the volume at 0.
    ASSERT_TRUE(BASS_SetVolume(1.0f));
  }
  void TearDown() override {
    // The result is not checked, because some tests close the device themselves before they end.
    BASS_Free();
    audio::SelectOutput(audio::TOutputKind::Sdl);
    fs::remove_all(Dir_);
  }

  // The stream is a temporary that ends with its statement, so the file is flushed and closed
  // before the path is returned. An existing file of that name is replaced.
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
  // Frames counts stereo pairs, so the result holds twice as many samples. RenderManual adds to
  // the end of the vector it is given, which the tests use to gather a longer recording.
  static std::vector<int16_t> Render(size_t Frames) {
    std::vector<int16_t> Out;
    RenderManual(Frames, &Out);
    return Out;
  }
  // Also true for an empty vector, so it does not prove that anything was rendered.
  static bool Silent(const std::vector<int16_t>& Samples) {
    return std::all_of(Samples.begin(), Samples.end(), [](int16_t S) { return S == 0; });
  }

  fs::path Dir_;
};

TEST_F(TAudioTest, StreamPlaysForItsLengthThenReportsStopped) {
  const std::string Path = HalfSecondTone();
  const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  ASSERT_NE(Stream, 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
  const size_t Frames = Decoded(Path)->Frames();
  EXPECT_NEAR(Frames, 22050, 10);  // the LAME tag trims encoder delay and padding

  EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_STOPPED);  // never started
  EXPECT_TRUE(Silent(Render(kTickFrames)));

  ASSERT_TRUE(BASS_ChannelPlay(Stream, false));
  std::vector<int16_t> Heard;
  int Ticks = 0;
  // The limit on ticks turns a stream that never stops into a failed check instead of a hang.
  while (BASS_ChannelIsActive(Stream) == BASS_ACTIVE_PLAYING && Ticks < 1000) {
    RenderManual(kTickFrames, &Heard);
    ++Ticks;
  }
  // The length in ticks is rounded up: 22050 frames at 661 each are 33.4 ticks, so the stream is
  // still active until the end of the 34th.
  EXPECT_EQ(Ticks, static_cast<int>((Frames + kTickFrames - 1) / kTickFrames));
  // Checks against a fixed number as well, since the line above would also hold for a sound
  // decoded to a wrong length.
  EXPECT_NEAR(Ticks, 34, 1);
  const auto& Sound = Decoded(Path)->Samples;
  // Must stop the test on failure, because the comparison below reads as many samples from Heard
  // as Sound has.
  ASSERT_GE(Heard.size(), Sound.size());
  EXPECT_TRUE(std::equal(Sound.begin(), Sound.end(), Heard.begin()));
  // The last tick reaches past the end of the sound; what is left of it must be filled with
  // silence.
  EXPECT_TRUE(Silent({Heard.begin() + Sound.size(), Heard.end()}));
  EXPECT_TRUE(BASS_StreamFree(Stream));
}

TEST_F(TAudioTest, StopSilencesAndRestartPlaysFromTheBeginning) {
  const std::string Path = HalfSecondTone();
  const auto& Sound = Decoded(Path)->Samples;
  const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  ASSERT_TRUE(BASS_ChannelPlay(Stream, false));
  // Moves well into the sound, so that starting over can be told from going on.
  Render(5000);

  ASSERT_TRUE(BASS_ChannelStop(Stream));
  EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_STOPPED);
  EXPECT_TRUE(Silent(Render(kTickFrames)));

  // The second argument asks for a restart from the beginning.
  ASSERT_TRUE(BASS_ChannelPlay(Stream, true));
  EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_PLAYING);
  const std::vector<int16_t> Restarted = Render(3000);
  EXPECT_TRUE(std::equal(Restarted.begin(), Restarted.end(), Sound.begin()));

  // Restarting while playing also goes back to the start.
  ASSERT_TRUE(BASS_ChannelPlay(Stream, true));
  const std::vector<int16_t> Again = Render(1000);
  EXPECT_TRUE(std::equal(Again.begin(), Again.end(), Sound.begin()));
  BASS_StreamFree(Stream);
}

TEST_F(TAudioTest, LoopingStreamWrapsWithoutAGap) {
  const std::string Path = HalfSecondTone();
  const auto& Sound = Decoded(Path)->Samples;
  const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  // The second argument holds the new flag values and the third says which flags to change; the
  // result is the flags after the change. Passing 0 with the same mask, as further down, clears
  // the loop.
  EXPECT_EQ(BASS_ChannelFlags(Stream, BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP), BASS_SAMPLE_LOOP);
  ASSERT_TRUE(BASS_ChannelPlay(Stream, true));

  std::vector<int16_t> Heard;
  const size_t Frames = Sound.size() / 2;
  while (Heard.size() < Sound.size() * 5 / 2) RenderManual(kTickFrames, &Heard);
  EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_PLAYING);
  // The recording covers at least two and a half passes, so the join is crossed twice. The
  // remainder maps the first sample after the end to sample 0, and a gap of even one sample would
  // shift the rest.
  for (size_t I = 0; I < Heard.size(); ++I)
    ASSERT_EQ(Heard[I], Sound[I % Sound.size()]) << "frame " << I / 2 << " of " << Frames;

  // Without the flag it plays to the end of the current pass and stops.
  EXPECT_EQ(BASS_ChannelFlags(Stream, 0, BASS_SAMPLE_LOOP), 0u);
  // At most one pass is left, wherever the position was when the flag was cleared, so rendering a
  // full length is enough to reach the end.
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
  // The zeros give the file a body after its header, so it is not turned down merely for being too
  // short.
  Wav.resize(Wav.size() + 4000, 0);
  return Wav;
}

std::vector<uint8_t> RandomBytes(size_t Size) {
  // The fixed seed gives the same bytes on every run. Changing data could now and then contain
  // something that looks like an MP3 frame and make the test fail at random.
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
  // Compared at the end, so that a failed open which still leaves a stream registered is noticed.
  const size_t Baseline = audio::OpenStreamCount();
  for (const TBadFile& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Path = WriteFile(Case.Name, Case.Bytes.data(), Case.Bytes.size());
    const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
    EXPECT_EQ(Stream, 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), Case.Error);
    EXPECT_FALSE(audio::DecodedSeconds(Path));
    // Stream is 0 here. Using the result of a failed open has to fail quietly, because a caller
    // may go on without checking it.
    EXPECT_FALSE(BASS_ChannelPlay(Stream, true));
    EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_STOPPED);
  }
  const std::string Missing = (Dir_ / "missing.mp3").string();
  EXPECT_EQ(BASS_StreamCreateFile(false, Missing.c_str(), 0, 0, 0), 0u);
  // A file that cannot be opened has its own error, distinct from one that opens but holds no
  // usable sound.
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
  EXPECT_FALSE(audio::DecodedSeconds(Missing));

  EXPECT_EQ(audio::OpenStreamCount(), Baseline);
  EXPECT_TRUE(Silent(Render(kTickFrames)));
}

TEST_F(TAudioTest, TruncatedFreeFormatFileDoesNotHang) {
  // Free-format frames do not state their bit rate, so a decoder has to find the frame length by
  // searching for the next header, which a cut file may not have. At 160 kbit/s a frame takes
  // about 144 * 160000 / 44100 = 522 bytes: 100 bytes end inside the first frame, 700 inside the
  // second.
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
    // One second is twice the length of the uncut sound, so a stream still active afterwards is
    // stuck.
    Render(44100);
    EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_STOPPED);
    BASS_StreamFree(Stream);
  }
}

// A short file repeated past ten minutes (8 kHz mono keeps it cheap): longer than any
// sound the game has, refused as unreadable.
TEST_F(TAudioTest, SoundsOverTenMinutesAreRefused) {
  // Written without the gapless tag, which would describe the length of one piece only and not of
  // the many joined together.
  const std::vector<uint8_t> Piece =
      EncodeMp3(Tone(1.0, 8000, 1, 0.5), {.Rate = 8000, .Channels = 1, .GaplessTag = false});
  const std::string PiecePath = WriteFile("piece.mp3", Piece.data(), Piece.size());
  // The length is measured, not taken as one second, because encoder padding stays in when there
  // is no tag to trim it.
  const std::optional<double> PieceSeconds = audio::DecodedSeconds(PiecePath);
  ASSERT_TRUE(PieceSeconds);
  std::vector<uint8_t> Long;
  // The integer division counts the pieces so far. Their total length must reach 620 seconds, 20
  // more than the limit, so small differences in length do not matter.
  while (Long.size() / Piece.size() * *PieceSeconds < 10 * 60 + 20)
    Long.insert(Long.end(), Piece.begin(), Piece.end());
  const std::string Path = WriteFile("long.mp3", Long.data(), Long.size());
  EXPECT_EQ(BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
}

// An ID3v2 header claiming the largest size the format allows (256 MiB) before a few
// bytes: the decoder must not reserve what the header claims. Run in a fresh process so
// that its peak address-space size starts from a known point.
TEST_F(TAudioTest, ForgedId3v2SizeAllocatesNothingLargeDeathTest) {
  // Each 0x7F byte of the size field carries 7 bits, so the header claims 2^28 - 1 bytes while the
  // file has 110.
  std::vector<uint8_t> Bomb = {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
  Bomb.resize(110, 'x');
  const std::string Path = WriteFile("bomb.mp3", Bomb.data(), Bomb.size());
  // This style runs the test program anew for the child instead of only forking it, so memory used
  // by earlier tests does not count towards its peak.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports its verdict by exit code: 0 only if the open failed with the right error and
  // the peak grew by less than 32 MiB, far below the claimed size. Measuring the peak also catches
  // memory that was reserved and given back.
  EXPECT_EXIT(
      {
        const size_t Before = PeakVirtualKiB();
        const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
        const int Error = BASS_ErrorGetCode();
        const size_t GrownKiB = PeakVirtualKiB() - Before;
        std::fprintf(stderr, "stream %u error %d grown %zu KiB\n", Stream, Error, GrownKiB);
        std::_Exit(Stream == 0 && Error == BASS_ERROR_FILEFORM && GrownKiB < 32 * 1024 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(TAudioTest, LoudStreamsSaturateInsteadOfWrapping) {
  const std::string Path = HalfSecondTone("loud.mp3", 0.9);
  const auto& Sound = Decoded(Path)->Samples;
  // Two streams of one file, started together before anything is rendered, stay in step, so the
  // exact mix is each sample doubled.
  const HSTREAM A = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  const HSTREAM B = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  BASS_ChannelPlay(A, true);
  BASS_ChannelPlay(B, true);
  const std::vector<int16_t> Mixed = Render(Sound.size() / 2);
  int Clipped = 0;
  for (size_t I = 0; I < Mixed.size(); ++I) {
    const int Sum = 2 * Sound[I];
    // At an amplitude of 0.9 a peak of about 29490 doubles to 58980 and must come out as 32767.
    // Wrapping to 16 bits would turn it into a negative value.
    ASSERT_EQ(Mixed[I], std::clamp(Sum, -32768, 32767)) << "sample " << I;
    Clipped += Sum > 32767 || Sum < -32768;
  }
  // Makes sure the sum really left the 16-bit range often; with a quieter sound the comparison
  // above would pass without testing saturation.
  EXPECT_GT(Clipped, 1000);
  BASS_StreamFree(A);
  BASS_StreamFree(B);
}

TEST_F(TAudioTest, MasterVolumeScalesTheMix) {
  const std::string Path = HalfSecondTone();
  const auto& Sound = Decoded(Path)->Samples;
  const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  ASSERT_TRUE(BASS_SetVolume(0.25f));
  BASS_ChannelPlay(Stream, true);
  const std::vector<int16_t> Quiet = Render(4000);
  // Allows one step of difference, since a quarter of a sample is seldom a whole number and the
  // direction of rounding is left open.
  for (size_t I = 0; I < Quiet.size(); ++I) ASSERT_NEAR(Quiet[I], Sound[I] * 0.25, 1.0);

  // NaN is listed because it compares false with everything, so a check for below 0 or above 1
  // alone would let it through.
  for (float Bad : {-0.1f, 1.5f, NAN}) {
    EXPECT_FALSE(BASS_SetVolume(Bad));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
  }
  ASSERT_TRUE(BASS_SetVolume(0.0f));
  EXPECT_TRUE(Silent(Render(1000)));
  BASS_StreamFree(Stream);
}

TEST_F(TAudioTest, AutoFreeStreamsGoOnceEndedOrStopped) {
  const std::string Path = HalfSecondTone();
  const size_t Baseline = audio::OpenStreamCount();
  // Three streams for three fates: one plays to its end, one is stopped and one is never started.
  // The second gets its auto-free flag only after it was created, which must work just as well.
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
  // Stopping frees the stream at once, without waiting for the next render.
  EXPECT_EQ(audio::OpenStreamCount(), Baseline + 2);
  EXPECT_EQ(BASS_ChannelIsActive(Ends), BASS_ACTIVE_PLAYING);

  // Together with the 1000 frames before, this is more than the whole sound, so the stream must
  // have ended.
  Render(22050);
  EXPECT_EQ(BASS_ChannelIsActive(Ends), BASS_ACTIVE_STOPPED);
  EXPECT_EQ(audio::OpenStreamCount(), Baseline + 1);
  EXPECT_FALSE(BASS_StreamFree(Ends));  // already gone
  // Auto-free acts on ending or stopping, so a stream that was never played stays open until it is
  // freed by hand.
  EXPECT_TRUE(BASS_StreamFree(NeverPlayed));
  EXPECT_EQ(audio::OpenStreamCount(), Baseline);
}

TEST_F(TAudioTest, StreamFreeAcceptsZeroStaleAndClosedDevice) {
  const std::string Path = HalfSecondTone();
  EXPECT_FALSE(BASS_StreamFree(0));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

  const HSTREAM First = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  EXPECT_TRUE(BASS_StreamFree(First));
  // A successful call resets the error code, which the failed call before had left at
  // BASS_ERROR_HANDLE.
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
  EXPECT_FALSE(BASS_StreamFree(First));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  EXPECT_FALSE(BASS_ChannelPlay(First, true));
  // Failure is reported as all bits set, because 0 is a valid answer for a stream with no flags.
  EXPECT_EQ(BASS_ChannelFlags(First, BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP), DWORD(-1));

  const HSTREAM Second = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  // With reuse, a stale handle kept by a caller could free or stop a newer, unrelated stream.
  EXPECT_NE(Second, First);  // handles are not reused
  BASS_ChannelPlay(Second, true);
  ASSERT_TRUE(BASS_Free());
  std::vector<int16_t> Out;
  RenderManual(kTickFrames, &Out);  // no output open: nothing is mixed
  EXPECT_TRUE(Out.empty());
  // Streams outlive the device: closing it while Second was playing left its handle valid, and it
  // still has to be freed.
  EXPECT_TRUE(BASS_StreamFree(Second));
}

TEST_F(TAudioTest, InitStartAndFreeReportTheirErrors) {
  // The fixture has already opened the device, so this is a second open.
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

  // Opening works again after a failed attempt, which shows that the failure left no half-open
  // state behind.
  audio::SelectOutput(audio::TOutputKind::Manual);
  EXPECT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
}

TEST_F(TAudioTest, ReopeningAFileReusesItsDecodedSound) {
  const std::string Path = HalfSecondTone();
  // The count runs on for the whole process, so only its growth from here is meaningful.
  const size_t Before = audio::DecodeCount();
  std::vector<HSTREAM> Streams;
  for (int I = 0; I < 20; ++I)
    Streams.push_back(BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0));
  EXPECT_EQ(audio::DecodeCount(), Before + 1);
  // Compares the pointers and not the samples: two equal but separate buffers would fail.
  EXPECT_EQ(Decoded(Path), Decoded(Path));  // one shared buffer
  for (HSTREAM Stream : Streams) BASS_StreamFree(Stream);
  // Still cached once every stream of it is gone.
  const HSTREAM Again = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  EXPECT_EQ(audio::DecodeCount(), Before + 1);
  BASS_StreamFree(Again);

  // A file rewritten with other content is decoded again.
  WriteMp3("tone.mp3", Tone(0.3, 44100, 2, 0.5));
  // The path is the same as before, so the cache cannot go by name alone. The shorter tone, about
  // 13230 frames, shows that the new content was really used.
  const HSTREAM Changed = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  EXPECT_EQ(audio::DecodeCount(), Before + 2);
  EXPECT_NEAR(Decoded(Path)->Frames(), 0.3 * 44100, 10);
  BASS_StreamFree(Changed);
}

TEST_F(TAudioTest, MonoAtAnotherRateBecomesStereoAt44100) {
  const std::string Path =
      WriteMp3("mono.mp3", Tone(0.5, 22050, 1, 0.5, 220), {.Rate = 22050, .Channels = 1});
  const audio::TSoundPtr Sound = Decoded(Path);
  ASSERT_TRUE(Sound);
  // Half a second at 44100 Hz. The source has half as many frames, so this also shows that the
  // rate was converted. The tolerance is wider than for a file already at that rate.
  EXPECT_NEAR(Sound->Frames(), 22050, 30);
  // Samples are interleaved left and right, and a mono source must put the same value in both.
  for (size_t F = 0; F < Sound->Frames(); ++F)
    ASSERT_EQ(Sound->Samples[2 * F], Sound->Samples[2 * F + 1]);
  // The 220 Hz tone stays at 220 Hz: count rising zero crossings over the middle.
  int Crossings = 0;
  // Counts over 11025 frames, a quarter of a second, starting 0.1 seconds in and so away from both
  // ends: 220 * 0.25 = 55 cycles. The index 2 * F + 2 is the left sample of the next frame.
  for (size_t F = 4410; F + 1 < 4410 + 22050 / 2; ++F)
    Crossings += Sound->Samples[2 * F] < 0 && Sound->Samples[2 * F + 2] >= 0;
  EXPECT_NEAR(Crossings, 55, 1);

  const std::optional<double> Seconds = audio::DecodedSeconds(Path);
  ASSERT_TRUE(Seconds);
  EXPECT_NEAR(*Seconds, 0.5, 0.01);
}

TEST(AudioSdlTest, PlaysThroughTheDummyDevice) {
  // The final 0 keeps a driver already set in the environment, so a run can choose another one.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const fs::path Path =
      fs::temp_directory_path() / ("wv_audio_sdl_" + std::to_string(getpid()) + ".mp3");
  // Short on purpose, since this test waits for the sound in real time.
  const std::vector<uint8_t> Bytes = EncodeMp3(Tone(0.1, 44100, 2, 0.5), {});
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());

  audio::SelectOutput(audio::TOutputKind::Sdl);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
  EXPECT_TRUE(BASS_Start());
  const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  ASSERT_NE(Stream, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(Stream, true));
  // The device's thread consumes the sound in real time; allow it plenty.
  for (int I = 0; I < 500 && BASS_ChannelIsActive(Stream) == BASS_ACTIVE_PLAYING; ++I)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_STOPPED);
  // Here the device is closed first and the stream freed afterwards, which has to work in this
  // order too.
  EXPECT_TRUE(BASS_Free());
  EXPECT_TRUE(BASS_StreamFree(Stream));
  fs::remove(Path);
}

// The game's thread opens, plays, stops and frees streams while SDL's audio thread mixes
// them: the pattern of a game, packed into a second, for ThreadSanitizer to watch.
TEST(AudioSdlTest, StreamsChurnWhileTheDeviceMixes) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const fs::path Path =
      fs::temp_directory_path() / ("wv_audio_churn_" + std::to_string(getpid()) + ".mp3");
  const std::vector<uint8_t> Bytes = EncodeMp3(Tone(0.05, 44100, 2, 0.5), {});
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());

  audio::SelectOutput(audio::TOutputKind::Sdl);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
  const size_t Baseline = audio::OpenStreamCount();
  // The seed fixes the sequence of choices, though how they fall against the audio thread still
  // differs from run to run.
  std::mt19937 Random(7);
  std::vector<HSTREAM> Kept;
  const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < End) {
    const bool AutoFree = Random() % 2 == 0;
    const HSTREAM Stream =
        BASS_StreamCreateFile(false, Path.c_str(), 0, 0, AutoFree ? BASS_STREAM_AUTOFREE : 0);
    ASSERT_NE(Stream, 0u);
    BASS_ChannelPlay(Stream, Random() % 2 == 0);
    // Only streams without auto-free are kept. The others may disappear at any moment, and freeing
    // one of those by hand would then fail.
    if (!AutoFree) Kept.push_back(Stream);
    // Only streams the test frees may loop: an auto-free one would never end.
    if (!AutoFree && Random() % 4 == 0)
      BASS_ChannelFlags(Stream, BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP);
    if (Random() % 3 == 0) BASS_ChannelStop(Stream);
    // Gives 0.00 to 0.99, all within the accepted range, and changes the volume while the other
    // thread is mixing.
    BASS_SetVolume(float(Random() % 100) / 100.0f);
    // Keeps at most eight streams by freeing the oldest, which may be playing or looping at that
    // moment.
    if (Kept.size() > 8) {
      BASS_ChannelIsActive(Kept.front());
      EXPECT_TRUE(BASS_StreamFree(Kept.front()));
      Kept.erase(Kept.begin());
    }
    // Leaves the audio thread room to mix between the changes, and limits the loop to about 500
    // rounds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The looping streams are all among these and would never end by themselves, so the count could
  // not return to Baseline without this step.
  for (HSTREAM Stream : Kept) EXPECT_TRUE(BASS_StreamFree(Stream));
  // The auto-free streams left playing end within their 50 ms, as the device plays them.
  for (int I = 0; I < 400 && audio::OpenStreamCount() > Baseline; ++I)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(audio::OpenStreamCount(), Baseline);
  // The device is closed only after the wait, because the auto-free streams reach their end only
  // while it goes on playing them.
  EXPECT_TRUE(BASS_Free());
  fs::remove(Path);
}

}  // namespace
}  // namespace platform
