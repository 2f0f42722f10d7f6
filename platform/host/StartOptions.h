// What the player may ask for on the command line, read the same on every desktop.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

// --windowed or --fullscreen: how this run starts, whatever the settings say; the last one
// given wins. Other arguments are named on stderr and ignored.
std::optional<bool> WindowedAsked(const std::vector<std::string>& Arguments);

}  // namespace platform
