// File-name lookup that tolerates '\' separators and letter-case differences. Nothing here
// throws: every filesystem call uses its error_code form, and any other failure means
// "no such file".
#include "platform/system/Files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

char AsciiLower(char C) {
  return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C;
}

bool EqualIgnoringCase(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (AsciiLower(A[I]) != AsciiLower(B[I])) return false;
  return true;
}

bool IsRegularFile(const fs::path& P) {
  std::error_code Ec;
  return fs::is_regular_file(P, Ec);  // follows links: a broken link is no file
}

bool IsDirectory(const fs::path& P) {
  std::error_code Ec;
  return fs::is_directory(P, Ec);
}

std::vector<std::string> SplitComponents(const std::string& Name) {
  std::vector<std::string> Parts;
  std::string Part;
  for (char C : Name) {
    if (C == '/') {
      if (!Part.empty() && Part != ".") Parts.push_back(Part);
      Part.clear();
    } else {
      Part += C;
    }
  }
  if (!Part.empty() && Part != ".") Parts.push_back(Part);
  return Parts;
}

// The entry of Folder named Component, matched exactly first and then ignoring case. An
// inner component must be a folder and the last one a regular file; among several
// case-insensitive matches the first in byte order wins, so the answer never depends on
// the order the directory lists its entries in.
std::optional<fs::path> FindEntry(const fs::path& Folder, const std::string& Component, bool File) {
  auto Fits = [File](const fs::path& P) { return File ? IsRegularFile(P) : IsDirectory(P); };
  const fs::path ScanFolder = Folder.empty() ? fs::path(".") : Folder;
  if (Fits(Folder / Component)) return Folder / Component;

  std::vector<std::string> Matches;
  std::error_code Ec;
  fs::directory_iterator It(ScanFolder, Ec);
  for (; !Ec && It != fs::directory_iterator(); It.increment(Ec)) {
    std::string Entry = It->path().filename().string();
    if (EqualIgnoringCase(Entry, Component) && Fits(Folder / Entry)) Matches.push_back(Entry);
  }
  if (Matches.empty()) return std::nullopt;
  return Folder / *std::min_element(Matches.begin(), Matches.end());
}

// Folder: the last component names a folder, not a regular file.
std::optional<std::string> Resolve(std::string Name, bool Folder) {
  std::replace(Name.begin(), Name.end(), '\\', '/');
  if (Name.empty()) return std::nullopt;
  if (Folder ? IsDirectory(Name) : IsRegularFile(Name)) return Name;

  std::vector<std::string> Parts = SplitComponents(Name);
  if (Parts.empty()) return std::nullopt;
  fs::path Current = Name.front() == '/' ? fs::path("/") : fs::path();
  for (size_t I = 0; I < Parts.size(); ++I) {
    std::optional<fs::path> Next = FindEntry(Current, Parts[I], !Folder && I + 1 == Parts.size());
    if (!Next) return std::nullopt;
    Current = std::move(*Next);
  }
  return Current.string();
}

}  // namespace

std::optional<std::string> ResolveFile(const std::string& Name) {
  try {
    return Resolve(Name, false);
  } catch (...) {  // out of memory: treat as not found rather than fail the caller
    return std::nullopt;
  }
}

bool FolderExists(const std::string& Name) {
  try {
    return Resolve(Name, true).has_value();
  } catch (...) {
    return false;
  }
}

std::string FullPath(const std::string& Name) {
  std::string Slashed = Name;
  std::replace(Slashed.begin(), Slashed.end(), '\\', '/');
  std::error_code Ec;
  const fs::path Full = fs::absolute(Slashed, Ec);
  return Ec ? Slashed : Full.lexically_normal().string();
}

bool FileExists(const std::string& Name) {
  return ResolveFile(Name).has_value();
}

std::vector<std::string> ProgramPlaces() {
  std::error_code Ec;
  fs::path Working = fs::current_path(Ec);
  if (Ec) Working = ".";
  std::vector<std::string> Places{Working.string()};
  const std::string Program = backend::ProgramFolder();
  if (!Program.empty() && !fs::equivalent(Working, Program, Ec))
    Places.push_back(fs::path(Program).lexically_normal().string());
  return Places;
}

bool EnterPlaceHolding(const std::string& Name, const std::vector<std::string>& Places) {
  for (const std::string& Place : Places) {
    if (!FolderExists((fs::path(Place) / Name).string())) continue;
    std::error_code Ec;
    fs::current_path(Place, Ec);
    return !Ec;
  }
  return false;
}

}  // namespace platform
