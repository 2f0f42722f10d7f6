// Starts that cannot give a game: the program says why and ends with a failure code,
// and never runs on unseen.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "Harness.h"
#include "Scene.h"

namespace e2e {
namespace {

struct NoDisplay {
  const char* Name;
  const char* Display;  // the DISPLAY the game gets; empty: unset
};

void PrintTo(const NoDisplay& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class WithoutADisplay : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(WithoutADisplay, TheGameSaysSoAndEndsWithAFailure) {
  const std::string Display = GetParam().Display;
  SessionOptions Options;
  Options.Server = false;
  // SDL picks its driver itself, as on a player's machine.
  Options.Env = {"SDL_VIDEODRIVER=", Display.empty() ? "DISPLAY=" : "DISPLAY=" + Display};
  Session Game(Options);
  Game.LaunchGame();
  const std::optional<int> Code = Game.WaitGameExit(Ms(5000));
  ASSERT_TRUE(Code.has_value()) << "still running without a display";
  EXPECT_EQ(*Code, 1);
  EXPECT_NE(Game.GameStderr().find("Wispvire: no display"), std::string::npos) << Game.GameStderr();
  EXPECT_EQ(Game.AudioFrames(), 0u) << "the game played sound without a window";
}

INSTANTIATE_TEST_SUITE_P(Failures, WithoutADisplay,
                         ::testing::Values(NoDisplay{"Unset", ""}, NoDisplay{"NoServer", ":4711"}),
                         [](const ::testing::TestParamInfo<NoDisplay>& Info) {
                           return std::string(Info.param.Name);
                         });

TEST(Failures, OnAnEightBitScreenTheGameSaysItCannotDrawAndEnds) {
  SessionOptions Options;
  Options.Depth = 8;
  Session Game(Options);
  Game.LaunchGame();
  const std::optional<int> Code = Game.WaitGameExit(Ms(5000));
  ASSERT_TRUE(Code.has_value()) << "still running on an 8-bit screen";
  EXPECT_EQ(*Code, 1);
  EXPECT_NE(Game.GameStderr().find("cannot draw on this screen"), std::string::npos)
      << Game.GameStderr();
  EXPECT_EQ(Game.AudioFrames(), 0u);
}

// The ways a player or the system closes the box; each ends the program as the failure
// would without a box.
struct Closing {
  const char* Name;
  unsigned long Key;  // a key pressed over the box, or 0
  int Signal;         // else a signal sent to the game
};

void PrintTo(const Closing& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class WithoutAMediaFolder : public ::testing::TestWithParam<Closing> {};

// A copy of the game alone in a folder, started from another empty one: neither holds MEDIA.
TEST_P(WithoutAMediaFolder, ABoxNamesTheFoldersAndClosingItEndsWithAFailure) {
  const Scratch Empty;
  const Scratch Alone;
  const std::filesystem::path Program = std::filesystem::path(Alone.Path()) / "wispvire";
  std::filesystem::copy_file(e2e::GamePath(), Program);
  SessionOptions Options;
  Options.WorkDir = Empty.Path();
  Session Game(Options);
  Game.LaunchProgram(Program.string());
  const std::string Text =
      "Dossier MEDIA introuvable : " + (std::filesystem::path(Empty.Path()) / "MEDIA").string() +
      " ; " + (std::filesystem::path(Alone.Path()) / "MEDIA").string();
  const auto Box =
      Game.WaitForWindow([](const Session::Window& W) { return W.Title == "Erreur"; }, Ms(5000));
  ASSERT_TRUE(Box.has_value()) << "no box titled Erreur";
  EXPECT_NE(Game.GameStderr().find(Text), std::string::npos) << Game.GameStderr();
  EXPECT_FALSE(
      Game.WaitForWindow([](const Session::Window& W) { return W.Title == "Wispvire"; }, Ms(0)))
      << "the game window opened";
  if (GetParam().Key != 0) {
    Game.MoveTo(Box->Area.X + Box->Area.W / 2, Box->Area.Y + Box->Area.H / 2);
    Game.Key(GetParam().Key);
  } else {
    Game.SignalGame(GetParam().Signal);
  }
  const std::optional<int> Code = Game.WaitGameExit(Ms(3000));
  ASSERT_TRUE(Code.has_value()) << "still running after the box was closed";
  EXPECT_EQ(*Code, 1);
}

INSTANTIATE_TEST_SUITE_P(Failures, WithoutAMediaFolder,
                         ::testing::Values(Closing{"Esc", XK_Escape, 0},
                                           Closing{"SIGTERM", 0, SIGTERM},
                                           Closing{"SIGINT", 0, SIGINT}),
                         [](const ::testing::TestParamInfo<Closing>& Info) {
                           return std::string(Info.param.Name);
                         });

// Started from a shortcut or a terminal elsewhere, the game reads the media beside itself.
TEST(MediaFolder, FromAnotherWorkingDirectoryTheGameReadsTheOneBesideItself) {
  const Scratch Elsewhere;
  SessionOptions Options;
  Options.WorkDir = Elsewhere.Path();
  Session Game(Options);
  Game.LaunchGame();
  const Layout Where(Game.Width(), Game.Height());
  bool Menu = false;
  const Image Shot =
      Game.GrabUntil([&](const Image& S) { return IsMenu(S, Where); }, Ms(10000), &Menu);
  EXPECT_TRUE(Menu) << Game.GameStderr();
  if (!Menu) Game.SaveArtifact(Shot, "media-beside-the-game");
}

}  // namespace
}  // namespace e2e
