#include "platform/host/StartOptions.h"

#include <cstdio>

namespace platform {

std::optional<bool> WindowedAsked(const std::vector<std::string>& Arguments) {
  std::optional<bool> Windowed;
  for (const std::string& Argument : Arguments) {
    if (Argument == "--windowed") {
      Windowed = true;
    } else if (Argument == "--fullscreen") {
      Windowed = false;
    } else {
      std::fprintf(stderr, "Wispvire: unknown option %s (known: --windowed, --fullscreen)\n",
                   Argument.c_str());
    }
  }
  return Windowed;
}

}  // namespace platform
