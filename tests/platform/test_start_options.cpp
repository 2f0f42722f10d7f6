// The command line's choices (a window or the whole screen, the block size), which override
// the settings for one run.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/StartOptions.h"
#include "platform/host/Version.h"

namespace platform {
namespace {

// Checks what the argument list asks for, first through ParseStartOptions and then through
// VersionWritten, which looks at the same kind of list on its own. Results are optional values: an
// empty one means the command line made no choice, which differs from choosing false or 0. Each
// table row therefore states both options, or leaves the scale at its empty default.
struct TArgumentsCase {
  const char* Name;
  std::vector<std::string> Arguments;
  std::optional<bool> Windowed;
  std::optional<int> Scale = std::nullopt;
};

TEST(ParseStartOptions, TheLastChoiceGivenWinsAndOtherArgumentsAreIgnored) {
  // A scale option uses up the argument after it even when that is no valid size, and parsing goes
  // on behind it. Automatic scale is returned as 0, so a typed 0 must be refused rather than taken
  // for it.
  const TArgumentsCase Cases[] = {
      {"nothing: the settings decide", {}, std::nullopt},
      {"a window", {"--windowed"}, true},
      {"the whole screen", {"--fullscreen"}, false},
      {"both: the last", {"--windowed", "--fullscreen"}, false},
      {"an unknown option", {"--big"}, std::nullopt},
      {"an unknown option beside one known", {"--big", "--windowed"}, true},
      {"a single dash is another option", {"-windowed"}, std::nullopt},
      {"a block size", {"--scale", "2"}, std::nullopt, 2},
      {"the platform's scale over the settings'", {"--scale", "auto"}, std::nullopt, 0},
      {"the last scale", {"--scale", "3", "--windowed", "--scale", "1"}, true, 1},
      {"no block of 0", {"--scale", "0"}, std::nullopt},
      {"no fraction", {"--scale", "1.5"}, std::nullopt},
      {"beyond the largest", {"--scale", "9"}, std::nullopt},
      {"a scale without its number", {"--scale"}, std::nullopt},
      {"a bad scale takes its value with it", {"--scale", "x", "--windowed"}, true},
      {"--scale=2 is another option", {"--scale=2"}, std::nullopt},
  };
  for (const TArgumentsCase& C : Cases) {
    const TStartOptions Options = ParseStartOptions(C.Arguments);
    EXPECT_EQ(Options.Windowed, C.Windowed) << C.Name;
    EXPECT_EQ(Options.Scale, C.Scale) << C.Name;
  }
}

TEST(VersionWritten, AnswersOnlyVersionWithTheBuildsVersion) {
  const std::string Expected = std::string("Wispvire ") + ProgramVersion + "\n";
  EXPECT_NE(std::string(ProgramVersion), "");
  const std::pair<std::vector<std::string>, bool> Cases[] = {
      {{}, false}, {{"--windowed"}, false}, {{"--windowed", "--version"}, true}, {{"-v"}, false}};
  for (const auto& [Arguments, Asked] : Cases) {
    // A temporary file stands in for the output stream, so the text written can be read back.
    std::FILE* Out = std::tmpfile();
    ASSERT_NE(Out, nullptr);
    EXPECT_EQ(VersionWritten(Arguments, Out), Asked);
    // Going back to the start is also what the C library requires between writing to a stream and
    // reading from it.
    std::rewind(Out);
    char Text[128] = {};
    const size_t Length = std::fread(Text, 1, sizeof(Text) - 1, Out);
    std::fclose(Out);
    // When no version is asked for, nothing at all may have been written.
    EXPECT_EQ(std::string(Text, Length), Asked ? Expected : "");
  }
}

}  // namespace
}  // namespace platform
