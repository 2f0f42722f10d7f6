// File names as the game writes them: '\' and '/' both separate folders, and a name
// that does not exist as written is looked up folder by folder without regard to
// letter case (a media folder copied from elsewhere may differ in case).
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The path on disk of an existing regular file of that name, or nothing.
std::optional<std::string> ResolveFile(const std::string& Name);

// True when ResolveFile finds a regular file.
bool FileExists(const std::string& Name);

// True when a folder of that name exists, found the same way.
bool FolderExists(const std::string& Name);

// Name as an absolute path from the working directory, for messages.
std::string FullPath(const std::string& Name);

// Where the program's own folders (its media) are looked for, in order, as absolute paths:
// the working directory, then the folder of the program's file when that is another. A
// program started from a shortcut or a terminal elsewhere still finds what lies beside it.
std::vector<std::string> ProgramPlaces();

// Makes the first of Places that holds a folder Name the working directory, so that the
// names relative to it are read there; false, with the working directory kept, when none does.
bool EnterPlaceHolding(const std::string& Name, const std::vector<std::string>& Places);

// Seam, defined by the backend (backends/README.md): the absolute folder of the running
// program's file; empty where there is none to tell (the browser, the tests' host).
namespace backend {
std::string ProgramFolder();
}  // namespace backend

}  // namespace platform
