// The game over media files that a player's tools have changed, as a player would meet
// them: the real game under Xvfb, its sound through SDL's disk driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "Harness.h"
#include "Scene.h"
#include "testkit/Mp3Tags.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Dir/MEDIA: the game's media, linked, with the sound Name behind the bytes of Tag.
void MediaWithTaggedSound(const std::string& Dir, const std::string& Name,
                          const std::vector<uint8_t>& Tag) {
  const fs::path Media = fs::path(WV_E2E_GAME).parent_path() / "MEDIA";
  const fs::path Sounds = fs::path(Dir) / "MEDIA" / "SND";
  fs::create_directories(Sounds);
  for (const auto& Entry : fs::directory_iterator(Media))
    if (Entry.path().filename() != "SND")
      fs::create_directory_symlink(Entry.path(), fs::path(Dir) / "MEDIA" / Entry.path().filename());
  for (const auto& Entry : fs::directory_iterator(Media / "SND")) {
    const fs::path To = Sounds / Entry.path().filename();
    if (Entry.path().filename() != Name) {
      fs::create_symlink(Entry.path(), To);
      continue;
    }
    std::ifstream In(Entry.path(), std::ios::binary);
    const std::vector<char> Sound{std::istreambuf_iterator<char>(In), {}};
    std::ofstream Out(To, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Tag.data()), std::streamsize(Tag.size()));
    Out.write(Sound.data(), std::streamsize(Sound.size()));
  }
}

// A cover picture of 8 MiB makes the file more than four times its sound's size, and
// would make a length guessed from the file's size over ten minutes: the tune still
// plays, and no box comes.
TEST(PlayerMedia, TheMenuTuneBehindAnEightMegabyteTagIsHeard) {
  const Scratch Dir;
  MediaWithTaggedSound(Dir.Path(), "intro.mp3", testkit::Id3v2Tag(3, size_t{8} << 20));
  SessionOptions Options;
  Options.WorkDir = Dir.Path();
  Session Game(Options);
  Game.LaunchGame();
  const auto Deadline = Clock::now() + Ms(10000);
  while (Game.AudioFrames() < FramesFor(Ms(3000)) && Clock::now() < Deadline)
    std::this_thread::sleep_for(Ms(50));
  const std::vector<int16_t> Audio = Game.AudioSamples();
  ASSERT_GE(Audio.size() / 2, FramesFor(Ms(3000))) << "the audio device wrote too little";
  EXPECT_GT(Rms(Audio, FramesFor(Ms(500)), FramesFor(Ms(2500))), 500.0) << "menu tune not heard";
  for (const Session::Window& Window : Game.NamedWindows())
    EXPECT_EQ(Window.Title, "Wispvire") << "a box came";
}

}  // namespace
}  // namespace e2e
