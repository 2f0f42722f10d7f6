#include "platform/system/Settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace platform {
namespace {

// The largest file read: a settings file is a few lines.
constexpr std::streamsize kMaxSettingsBytes = 64 * 1024;

std::string Trimmed(const std::string& Text) {
  const auto First = Text.find_first_not_of(" \t\r");
  if (First == std::string::npos) return "";
  const auto Last = Text.find_last_not_of(" \t\r");
  return Text.substr(First, Last - First + 1);
}

std::optional<bool> ParseFlag(const std::string& Value) {
  if (Value == "1" || Value == "true") return true;
  if (Value == "0" || Value == "false") return false;
  return std::nullopt;
}

void ApplyLine(const std::string& Line, TSettings& Settings) {
  const auto Equals = Line.find('=');
  if (Equals == std::string::npos) return;
  const std::string Key = Trimmed(Line.substr(0, Equals));
  const std::string Value = Trimmed(Line.substr(Equals + 1));
  if (Key == "muted") {
    if (const auto Flag = ParseFlag(Value)) Settings.Muted = *Flag;
  }
}

std::optional<std::string> AbsoluteEnv(const char* Name) {
  const char* Value = std::getenv(Name);
  if (Value == nullptr || Value[0] != '/') return std::nullopt;
  return std::string(Value);
}

}  // namespace

TSettings ParseSettings(const std::string& Text) {
  TSettings Settings;
  std::istringstream Lines(Text);
  std::string Line;
  while (std::getline(Lines, Line)) {
    const std::string Content = Trimmed(Line);
    if (Content.empty() || Content[0] == '#' || Content[0] == ';' || Content[0] == '[') continue;
    ApplyLine(Content, Settings);
  }
  return Settings;
}

std::string FormatSettings(const TSettings& Settings) {
  return std::string("# Wispvire's settings, written by the game.\n[wispvire]\nmuted=") +
         (Settings.Muted ? "1" : "0") + "\n";
}

std::optional<std::string> SettingsPath() {
  if (const auto Config = AbsoluteEnv("XDG_CONFIG_HOME")) return *Config + "/wispvire/settings.ini";
  if (const auto Home = AbsoluteEnv("HOME")) return *Home + "/.config/wispvire/settings.ini";
  return std::nullopt;
}

TSettings LoadSettings(const std::string& Path) {
  std::ifstream File(Path, std::ios::binary);
  if (!File) return {};
  std::string Text(size_t(kMaxSettingsBytes), '\0');
  File.read(Text.data(), kMaxSettingsBytes);
  Text.resize(size_t(File.gcount()));
  return ParseSettings(Text);
}

bool SaveSettings(const std::string& Path, const TSettings& Settings) {
  namespace fs = std::filesystem;
  std::error_code Error;
  fs::create_directories(fs::path(Path).parent_path(), Error);
  const std::string Temporary = Path + ".tmp";
  {
    std::ofstream File(Temporary, std::ios::binary | std::ios::trunc);
    File << FormatSettings(Settings);
    File.flush();
    if (!File) {
      fs::remove(Temporary, Error);
      return false;
    }
  }
  fs::rename(Temporary, Path, Error);
  if (!Error) return true;
  std::error_code Ignored;
  fs::remove(Temporary, Ignored);
  return false;
}

}  // namespace platform
