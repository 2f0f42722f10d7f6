// The game over media files that a player's tools have changed, as a player would meet
// them: the real game under Xvfb, its sound through SDL's disk driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "Harness.h"
#include "Scene.h"
#include "testkit/Mp3Tags.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A cover picture of 8 MiB makes the file more than four times its sound's size, and
// would make a length guessed from the file's size over ten minutes: the tune still
// plays, and no box comes.
TEST(PlayerMedia, TheMenuTuneBehindAnEightMegabyteTagIsHeard) {
  const Scratch Dir;
  MediaWithTaggedSound((fs::path(e2e::GamePath()).parent_path() / "MEDIA").string(), Dir.Path(),
                       "intro.mp3", testkit::Id3v2Tag(3, size_t{8} << 20));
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
