#include "platform/host/StartOptions.h"

#include <algorithm>
#include <cstdio>

#include "platform/host/Version.h"

namespace platform {

std::optional<bool> WindowedAsked(const std::vector<std::string>& Arguments) {
  std::optional<bool> Windowed;
  for (const std::string& Argument : Arguments) {
    if (Argument == "--windowed") {
      Windowed = true;
    } else if (Argument == "--fullscreen") {
      Windowed = false;
    } else {
      std::fprintf(stderr,
                   "Wispvire: unknown option %s (known: --windowed, --fullscreen, --version)\n",
                   Argument.c_str());
    }
  }
  return Windowed;
}

bool VersionWritten(const std::vector<std::string>& Arguments, std::FILE* Out) {
  if (std::find(Arguments.begin(), Arguments.end(), "--version") == Arguments.end()) return false;
  std::fprintf(Out, "Wispvire %s\n", ProgramVersion);
  std::fflush(Out);
  return true;
}

}  // namespace platform
