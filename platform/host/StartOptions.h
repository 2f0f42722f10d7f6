// What the player may ask for on the command line, read the same on every desktop.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct TStartOptions {
  // --windowed or --fullscreen: how this run starts, whatever the settings say.
  std::optional<bool> Windowed;
  // --scale N or --scale auto: the block size of this run (platform/canvas/Scale.h), 0 for
  // the platform's own scale, whatever the settings say.
  std::optional<int> Scale;
};

// The last choice given wins. Other arguments, and a scale that is no whole block from 1 to
// kMaxScale, are named on stderr and ignored.
TStartOptions ParseStartOptions(const std::vector<std::string>& Arguments);

// --version anywhere: writes "Wispvire <version>" to Out and is true, and the program ends
// there, before it opens anything.
bool VersionWritten(const std::vector<std::string>& Arguments, std::FILE* Out);

}  // namespace platform
