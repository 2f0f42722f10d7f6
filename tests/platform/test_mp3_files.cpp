// MP3 files as players' files come: behind and before tags of any size, at every MPEG
// version, rate and channel count, CBR and VBR with and without their info frame, and
// longer than a sound may play. Each plays the length of its audio, at most the limit, at
// its pitch. The files are encoded with LAME when the test runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestMedia.h"
#include "platform/audio/Bass.h"
#include "platform/audio/Mp3Decoder.h"
#include "platform/audio/Sound.h"
#include "testkit/Mp3Tags.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using audio::kSampleRate;
using wvtest::EncodeMp3;
using wvtest::TEncoding;
using wvtest::Tone;

constexpr double kToneHz = 440;

class TMp3FileTest : public testing::Test {
 protected:
  void SetUp() override {
    Dir_ =
        fs::temp_directory_path() / ("wv_mp3_" + std::to_string(getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Dir_);
  }
  void TearDown() override { fs::remove_all(Dir_); }

  // Writes the pieces one after the other as the file Name.
  std::string WriteFile(const std::string& Name,
                        const std::vector<const std::vector<uint8_t>*>& Pieces) {
    const fs::path Path = Dir_ / Name;
    std::ofstream Out(Path, std::ios::binary);
    for (const std::vector<uint8_t>* Piece : Pieces)
      Out.write(reinterpret_cast<const char*>(Piece->data()), std::streamsize(Piece->size()));
    return Path.string();
  }

  // The sound as the game opens it, decoded to its end; null when it is refused.
  static audio::TSoundPtr Played(const std::string& Path) {
    const audio::TLoadResult Loaded = audio::LoadSound(Path);
    EXPECT_EQ(Loaded.Error, BASS_OK);
    if (Loaded.Sound) Loaded.Sound->DecodeAll();
    return Loaded.Sound;
  }

  fs::path Dir_;
};

// Frames [From, From + Count) of the sound's first channel, at kSampleRate.
std::vector<int16_t> FirstChannel(const audio::TSound& Sound, size_t From, size_t Count) {
  std::vector<int16_t> Out;
  Out.reserve(Count);
  const size_t End = std::min(Sound.ReadyFrames(), From + Count);
  for (size_t At = From; At < End;) {
    size_t Run = 0;
    const int16_t* Frames = Sound.FramesAt(At, End, Run);
    for (size_t F = 0; F < Run; ++F) Out.push_back(Frames[F * size_t(Sound.Channels())]);
    At += Run;
  }
  return Out;
}

// Every sample of the sound, interleaved as it is kept.
std::vector<int16_t> AllSamples(const audio::TSound& Sound) {
  std::vector<int16_t> Out;
  const size_t Ready = Sound.ReadyFrames();
  for (size_t At = 0; At < Ready;) {
    size_t Run = 0;
    const int16_t* Frames = Sound.FramesAt(At, Ready, Run);
    Out.insert(Out.end(), Frames, Frames + Run * size_t(Sound.Channels()));
    At += Run;
  }
  return Out;
}

// The frequency of a tone at kSampleRate, from the spacing of its rising zero crossings
// (with a little hysteresis, so that the coder's noise around zero does not count): the
// mean of the periods near the median, which leaves out the gaps between pieces.
double ToneHz(const std::vector<int16_t>& Mono) {
  constexpr int kBand = 1000;
  std::vector<double> Periods;
  bool Below = false;
  size_t Last = 0;
  for (size_t I = 0; I < Mono.size(); ++I) {
    if (Mono[I] < -kBand) Below = true;
    if (!Below || Mono[I] <= kBand) continue;
    if (Last > 0) Periods.push_back(double(I - Last));
    Last = I;
    Below = false;
  }
  if (Periods.size() < 20) return 0;
  std::vector<double> Sorted = Periods;
  std::nth_element(Sorted.begin(), Sorted.begin() + long(Sorted.size() / 2), Sorted.end());
  const double Median = Sorted[Sorted.size() / 2];
  double Sum = 0;
  int Count = 0;
  for (const double P : Periods) {
    if (std::fabs(P - Median) > 0.1 * Median) continue;
    Sum += P;
    ++Count;
  }
  return double(kSampleRate) * Count / Sum;
}

double Seconds(size_t Frames) {
  return double(Frames) / kSampleRate;
}

// ---------------------------------------------------------------------------------------------
// Encodings

struct TEncodingCase {
  std::string Name;
  TEncoding Encoding;
};

// Each MPEG version at each of its rates, mono and stereo, CBR with the info frame (at a
// bit rate whose frames are large enough to hold it); then CBR and VBR with and without it.
std::vector<TEncodingCase> EncodingCases() {
  struct TVersion {
    const char* Name;
    int Rates[3];
    int Kbps;
  };
  const TVersion Versions[] = {{"MPEG-1", {32000, 44100, 48000}, 96},
                               {"MPEG-2", {16000, 22050, 24000}, 64},
                               {"MPEG-2.5", {8000, 11025, 12000}, 32}};
  std::vector<TEncodingCase> Cases;
  for (const TVersion& Version : Versions)
    for (const int Rate : Version.Rates)
      for (const int Channels : {1, 2})
        Cases.push_back({std::string(Version.Name) + " " + std::to_string(Rate) + " Hz " +
                             (Channels == 1 ? "mono" : "stereo"),
                         {.Rate = Rate, .Channels = Channels, .Kbps = Version.Kbps}});
  Cases.push_back({"CBR without info frame", {.GaplessTag = false}});
  Cases.push_back({"MPEG-2.5 CBR without info frame",
                   {.Rate = 8000, .Channels = 1, .Kbps = 8, .GaplessTag = false}});
  Cases.push_back({"VBR with Xing frame", {.Vbr = true}});
  Cases.push_back({"MPEG-2.5 VBR with Xing frame", {.Rate = 11025, .Channels = 1, .Vbr = true}});
  Cases.push_back({"VBR without Xing frame", {.Vbr = true, .GaplessTag = false}});
  Cases.push_back({"MPEG-2 VBR without Xing frame",
                   {.Rate = 22050, .Channels = 1, .Vbr = true, .GaplessTag = false}});
  return Cases;
}

// One second of a 440 Hz tone lasts one second at 440 Hz, whatever it was coded with.
// Without the info frame nothing tells the decoder the coder's delay and padding: the
// sound is longer by at most three MPEG frames of silence.
TEST_F(TMp3FileTest, EveryEncodingPlaysItsLengthAtItsPitch) {
  for (const TEncodingCase& Case : EncodingCases()) {
    SCOPED_TRACE(Case.Name);
    const TEncoding& E = Case.Encoding;
    const std::vector<uint8_t> Bytes = EncodeMp3(Tone(1.0, E.Rate, E.Channels, 0.5, kToneHz), E);
    ASSERT_FALSE(Bytes.empty()) << "LAME refused the settings";
    const std::string Path = WriteFile(Case.Name + ".mp3", {&Bytes});
    const audio::TSoundPtr Sound = Played(Path);
    ASSERT_TRUE(Sound);
    EXPECT_EQ(Sound->Channels(), E.Channels);
    const double Length = Seconds(Sound->ReadyFrames());
    if (E.GaplessTag) {
      EXPECT_NEAR(Length, 1.0, 0.001);
    } else {
      const int FrameSamples = E.Rate >= 32000 ? 1152 : 576;
      EXPECT_GE(Length, 1.0);
      EXPECT_LE(Length, 1.0 + 3.0 * FrameSamples / E.Rate);
    }
    // The middle half: clear of the coder's delay at either end.
    EXPECT_NEAR(ToneHz(FirstChannel(*Sound, kSampleRate / 4, kSampleRate / 2)), kToneHz, 2);
    fs::remove(Path);
  }
}

// ---------------------------------------------------------------------------------------------
// Tags

struct TTagCase {
  const char* Name;
  std::vector<uint8_t> Before;
  std::vector<uint8_t> After;
  bool InfoFrame = false;  // the audio starts with its LAME info frame
};

std::vector<uint8_t> Joined(std::vector<uint8_t> A, const std::vector<uint8_t>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// The tags that players' files carry, of any size: however large, they are not sound. An
// 8 MiB cover picture before two seconds at 64 kbit/s is most of the file.
std::vector<TTagCase> TagCases() {
  using testkit::ApeTag;
  using testkit::Id3v1Tag;
  using testkit::Id3v2Tag;
  constexpr size_t kSmall = 64 << 10, kLarge = 8 << 20;
  const std::vector<uint8_t> Zeros(300, 0), Junk(300, 0x41);
  return {
      {"ID3v2.3 of 64 KiB", Id3v2Tag(3, kSmall), {}},
      {"ID3v2.4 of 64 KiB with footer", Id3v2Tag(4, kSmall, true), {}},
      {"ID3v2.3 of 8 MiB", Id3v2Tag(3, kLarge), {}},
      {"ID3v2.4 of 8 MiB", Id3v2Tag(4, kLarge), {}},
      {"ID3v2.3 of 8 MiB before the info frame", Id3v2Tag(3, kLarge), {}, true},
      {"two ID3v2 tags", Joined(Id3v2Tag(3, kSmall), Id3v2Tag(4, kSmall, true)), {}},
      {"ID3v1", {}, Id3v1Tag()},
      {"APEv2", {}, ApeTag()},
      {"ID3v2, APEv2 and ID3v1", Id3v2Tag(4, kSmall), Joined(ApeTag(), Id3v1Tag())},
      {"zeros after the ID3v2 tag", Joined(Id3v2Tag(3, kSmall), Zeros), {}},
      {"junk before the first frame", Junk, {}},
  };
}

// Two seconds of a tone, mono at 22050 Hz and 64 kbit/s, plays the same, sample for
// sample, with any tags around it as without.
TEST_F(TMp3FileTest, TagsAroundTheAudioChangeNothingThatIsHeard) {
  const std::vector<int16_t> Pcm = Tone(2.0, 22050, 1, 0.5, kToneHz);
  const TEncoding Encoding{.Rate = 22050, .Channels = 1, .Kbps = 64, .GaplessTag = false};
  const std::vector<uint8_t> Plain = EncodeMp3(Pcm, Encoding);
  const std::vector<uint8_t> Info = EncodeMp3(Pcm, {.Rate = 22050, .Channels = 1, .Kbps = 64});
  const audio::TSoundPtr PlainSound = Played(WriteFile("plain.mp3", {&Plain}));
  const audio::TSoundPtr InfoSound = Played(WriteFile("info.mp3", {&Info}));
  ASSERT_TRUE(PlainSound && InfoSound);
  EXPECT_NEAR(Seconds(InfoSound->ReadyFrames()), 2.0, 0.001);
  EXPECT_NEAR(ToneHz(FirstChannel(*PlainSound, kSampleRate / 2, kSampleRate)), kToneHz, 2);
  const std::vector<int16_t> PlainSamples = AllSamples(*PlainSound);
  const std::vector<int16_t> InfoSamples = AllSamples(*InfoSound);

  const std::vector<TTagCase> Cases = TagCases();
  for (size_t I = 0; I < Cases.size(); ++I) {
    const TTagCase& Case = Cases[I];
    SCOPED_TRACE(Case.Name);
    const std::string Path =
        WriteFile("tagged" + std::to_string(I) + ".mp3",
                  {&Case.Before, Case.InfoFrame ? &Info : &Plain, &Case.After});
    const audio::TSoundPtr Sound = Played(Path);
    fs::remove(Path);
    EXPECT_TRUE(Sound) << "refused";
    if (!Sound) continue;
    EXPECT_EQ(Sound->ReadyFrames(), (Case.InfoFrame ? InfoSound : PlainSound)->ReadyFrames());
    EXPECT_TRUE(AllSamples(*Sound) == (Case.InfoFrame ? InfoSamples : PlainSamples))
        << "not the sound of the audio alone";
  }
}

// ---------------------------------------------------------------------------------------------
// The length limit

// Over ten minutes and twenty seconds, mono at 8000 Hz (a one-second piece repeated keeps it
// cheap to make): its first ten minutes play, to the frame, and then it ends.
TEST_F(TMp3FileTest, ASoundOverTheLimitPlaysItsFirstTenMinutes) {
  const TEncoding Encoding{.Rate = 8000, .Channels = 1, .Kbps = 8, .GaplessTag = false};
  const std::vector<uint8_t> Piece = EncodeMp3(Tone(1.0, 8000, 1, 0.5, kToneHz), Encoding);
  const std::vector<uint8_t> Tag = testkit::Id3v2Tag(3, 64 << 10);
  std::vector<uint8_t> Long;
  while (Long.size() < Piece.size() * (audio::kMaxSeconds + 20))
    Long.insert(Long.end(), Piece.begin(), Piece.end());
  const std::vector<uint8_t> Ending = testkit::Id3v1Tag();
  const audio::TSoundPtr Sound = Played(WriteFile("long.mp3", {&Tag, &Long, &Ending}));
  ASSERT_TRUE(Sound) << "refused";
  EXPECT_TRUE(Sound->Complete());
  EXPECT_EQ(Sound->ReadyFrames(), size_t(audio::kMaxSeconds) * kSampleRate);
  EXPECT_DOUBLE_EQ(Sound->SourceSeconds(), audio::kMaxSeconds);
  // At its pitch from the start to the last second.
  for (const size_t From :
       {size_t(kSampleRate) / 2, size_t(audio::kMaxSeconds - 1) * kSampleRate}) {
    SCOPED_TRACE(Seconds(From));
    EXPECT_NEAR(ToneHz(FirstChannel(*Sound, From, kSampleRate / 2)), kToneHz, 2);
  }
}

}  // namespace
}  // namespace platform
