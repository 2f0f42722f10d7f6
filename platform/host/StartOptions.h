// What the player may ask for on the command line, read the same on every desktop.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// --windowed or --fullscreen: how this run starts, whatever the settings say; the last one
// given wins. Other arguments are named on stderr and ignored.
std::optional<bool> WindowedAsked(const std::vector<std::string>& Arguments);

// --version anywhere: writes "Wispvire <version>" to Out and is true, and the program ends
// there, before it opens anything.
bool VersionWritten(const std::vector<std::string>& Arguments, std::FILE* Out);

}  // namespace platform
