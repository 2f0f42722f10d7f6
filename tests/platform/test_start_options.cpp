// The command line's choice between a window and the whole screen, which overrides the
// settings for one run.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/StartOptions.h"
#include "platform/host/Version.h"

namespace platform {
namespace {

struct TArgumentsCase {
  const char* Name;
  std::vector<std::string> Arguments;
  std::optional<bool> Windowed;
};

TEST(WindowedAsked, TheLastChoiceGivenWinsAndOtherArgumentsAreIgnored) {
  const TArgumentsCase Cases[] = {
      {"nothing: the settings decide", {}, std::nullopt},
      {"a window", {"--windowed"}, true},
      {"the whole screen", {"--fullscreen"}, false},
      {"both: the last", {"--windowed", "--fullscreen"}, false},
      {"an unknown option", {"--big"}, std::nullopt},
      {"an unknown option beside one known", {"--big", "--windowed"}, true},
      {"a single dash is another option", {"-windowed"}, std::nullopt},
  };
  for (const TArgumentsCase& C : Cases) EXPECT_EQ(WindowedAsked(C.Arguments), C.Windowed) << C.Name;
}

TEST(VersionWritten, AnswersOnlyVersionWithTheBuildsVersion) {
  const std::string Expected = std::string("Wispvire ") + ProgramVersion + "\n";
  EXPECT_NE(std::string(ProgramVersion), "");
  const std::pair<std::vector<std::string>, bool> Cases[] = {
      {{}, false}, {{"--windowed"}, false}, {{"--windowed", "--version"}, true}, {{"-v"}, false}};
  for (const auto& [Arguments, Asked] : Cases) {
    std::FILE* Out = std::tmpfile();
    ASSERT_NE(Out, nullptr);
    EXPECT_EQ(VersionWritten(Arguments, Out), Asked);
    std::rewind(Out);
    char Text[128] = {};
    const size_t Length = std::fread(Text, 1, sizeof(Text) - 1, Out);
    std::fclose(Out);
    EXPECT_EQ(std::string(Text, Length), Asked ? Expected : "");
  }
}

}  // namespace
}  // namespace platform
