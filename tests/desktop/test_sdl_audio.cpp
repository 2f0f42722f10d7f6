// The system's sound card through SDL (its dummy driver here): the device's own thread pulls
// the mix in real time while the game's thread opens, plays and frees streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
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

namespace platform {
namespace {

using wvtest::EncodeMp3;
using wvtest::Tone;
namespace fs = std::filesystem;

// A tone of Seconds written to a file of the temporary folder, over SDL's dummy driver.
fs::path ToneFile(const std::string& Name, double Seconds) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  fs::path Path =
      fs::temp_directory_path() / ("wv_audio_" + Name + "_" + std::to_string(getpid()) + ".mp3");
  const std::vector<uint8_t> Bytes = EncodeMp3(Tone(Seconds, 44100, 2, 0.5), {});
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
  return Path;
}

// The device's thread consumes a sound in real time; allow it plenty.
void WaitWhilePlaying(HSTREAM Stream) {
  for (int I = 0; I < 500 && BASS_ChannelIsActive(Stream) == BASS_ACTIVE_PLAYING; ++I)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(AudioSdlTest, PlaysThroughTheDummyDevice) {
  const fs::path Path = ToneFile("sdl", 0.1);

  audio::SelectOutput(audio::TOutputKind::Device);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
  EXPECT_TRUE(BASS_Start());
  const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
  ASSERT_NE(Stream, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(Stream, true));
  WaitWhilePlaying(Stream);
  EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_STOPPED);
  EXPECT_TRUE(BASS_Free());
  EXPECT_TRUE(BASS_StreamFree(Stream));
  fs::remove(Path);
}

// The game's thread opens, plays, stops and frees streams while SDL's audio thread mixes
// them: the pattern of a game, packed into a second, for ThreadSanitizer to watch.
TEST(AudioSdlTest, StreamsChurnWhileTheDeviceMixes) {
  const fs::path Path = ToneFile("churn", 0.05);

  audio::SelectOutput(audio::TOutputKind::Device);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
  const size_t Baseline = audio::OpenStreamCount();
  std::mt19937 Random(7);
  std::vector<HSTREAM> Kept;
  const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < End) {
    const bool AutoFree = Random() % 2 == 0;
    const HSTREAM Stream =
        BASS_StreamCreateFile(false, Path.c_str(), 0, 0, AutoFree ? BASS_STREAM_AUTOFREE : 0);
    ASSERT_NE(Stream, 0u);
    BASS_ChannelPlay(Stream, Random() % 2 == 0);
    if (!AutoFree) Kept.push_back(Stream);
    // Only streams the test frees may loop: an auto-free one would never end.
    if (!AutoFree && Random() % 4 == 0)
      BASS_ChannelFlags(Stream, BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP);
    if (Random() % 3 == 0) BASS_ChannelStop(Stream);
    BASS_SetVolume(float(Random() % 100) / 100.0f);
    if (Kept.size() > 8) {
      BASS_ChannelIsActive(Kept.front());
      EXPECT_TRUE(BASS_StreamFree(Kept.front()));
      Kept.erase(Kept.begin());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (HSTREAM Stream : Kept) EXPECT_TRUE(BASS_StreamFree(Stream));
  // The auto-free streams left playing end within their 50 ms, as the device plays them.
  for (int I = 0; I < 400 && audio::OpenStreamCount() > Baseline; ++I)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(audio::OpenStreamCount(), Baseline);
  EXPECT_TRUE(BASS_Free());
  fs::remove(Path);
}

// Away from the game the device is held and a sound stands where it was; back, the device
// plays again and the sound ends, also when the hold came before the device was started.
TEST(AudioSdlTest, AHeldDevicePlaysAgainWhenFreed) {
  const fs::path Path = ToneFile("hold", 0.1);
  for (const bool HeldBeforeStart : {false, true}) {
    SCOPED_TRACE(HeldBeforeStart ? "held before the start" : "held while playing");
    audio::SelectOutput(audio::TOutputKind::Device);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    if (HeldBeforeStart) audio::HoldOutput(true);
    EXPECT_TRUE(BASS_Start());
    const HSTREAM Stream = BASS_StreamCreateFile(false, Path.c_str(), 0, 0, 0);
    ASSERT_NE(Stream, 0u);
    audio::HoldOutput(true);
    ASSERT_TRUE(BASS_ChannelPlay(Stream, true));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_PLAYING);
    audio::HoldOutput(false);
    WaitWhilePlaying(Stream);
    EXPECT_EQ(BASS_ChannelIsActive(Stream), BASS_ACTIVE_STOPPED);
    EXPECT_TRUE(BASS_Free());
    EXPECT_TRUE(BASS_StreamFree(Stream));
  }
  fs::remove(Path);
}

}  // namespace
}  // namespace platform
