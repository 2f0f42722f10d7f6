/*
 * Reads the command line into choices that stay unset when not given, so that the caller can fall
 * back on the settings. ParseStartOptions reports --version as unknown, so VersionWritten, which
 * searches for it separately, has to be asked first.
 */
#include "platform/host/StartOptions.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/canvas/Scale.h"
#include "platform/host/Version.h"

namespace platform {
namespace {

std::optional<int> ParseScale(const std::string& Text) {
  if (Text == "auto") return kScaleAuto;
  int Scale = 0;
  const char* End = Text.data() + Text.size();
  const auto [Stop, Error] = std::from_chars(Text.data(), End, Scale);
  // The whole text must be a number in range: "2x" stops at the x, an empty text is an error, and
  // 0 is too small.
  if (Error != std::errc() || Stop != End || Scale < 1 || Scale > kMaxScale) return std::nullopt;
  return Scale;
}

}  // namespace

TStartOptions ParseStartOptions(const std::vector<std::string>& Arguments) {
  TStartOptions Options;
  for (size_t I = 0; I < Arguments.size(); ++I) {
    const std::string& Argument = Arguments[I];
    if (Argument == "--windowed") {
      Options.Windowed = true;
    } else if (Argument == "--fullscreen") {
      Options.Windowed = false;
    } else if (Argument == "--scale") {
      // The next word is taken as the value whatever it is: "--scale --windowed" complains about
      // --windowed and does not act on it. A --scale at the end gets an empty value, which is
      // refused.
      const std::string Value = I + 1 < Arguments.size() ? Arguments[++I] : "";
      if (const auto Scale = ParseScale(Value)) {
        Options.Scale = Scale;
      } else {
        std::fprintf(stderr,
                     "Wispvire: --scale takes auto or a whole number from 1 to %d, not \"%s\"\n",
                     kMaxScale, Value.c_str());
      }
    } else {
      std::fprintf(stderr,
                   "Wispvire: unknown option %s (known: --windowed, --fullscreen, --scale N, "
                   "--version)\n",
                   Argument.c_str());
    }
  }
  return Options;
}

bool VersionWritten(const std::vector<std::string>& Arguments, std::FILE* Out) {
  if (std::find(Arguments.begin(), Arguments.end(), "--version") == Arguments.end()) return false;
  std::fprintf(Out, "Wispvire %s\n", ProgramVersion);
  std::fflush(Out);
  return true;
}

}  // namespace platform
