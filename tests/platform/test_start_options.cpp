// The command line's choice between a window and the whole screen, which overrides the
// settings for one run.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/host/StartOptions.h"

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

}  // namespace
}  // namespace platform
