// File names as the game writes them: '\' and '/' both separate folders, and a name
// that does not exist as written is looked up folder by folder without regard to
// letter case (a media folder copied from elsewhere may differ in case).
#pragma once
#include <optional>
#include <string>

namespace platform {

// The path on disk of an existing regular file of that name, or nothing.
std::optional<std::string> ResolveFile(const std::string& Name);

// True when ResolveFile finds a regular file.
bool FileExists(const std::string& Name);

// True when a folder of that name exists, found the same way.
bool FolderExists(const std::string& Name);

// Name as an absolute path from the working directory, for messages.
std::string FullPath(const std::string& Name);

}  // namespace platform
