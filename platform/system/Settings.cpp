/*
 * Turns settings into text and back, and moves that text to and from disk. Loading passes a
 * bounded read to ParseSettings, which trims each line and hands it to ApplyLine; window numbers
 * gather in a TPlaceRead until all four are known. Saving formats the settings into a neighbouring
 * temporary file and renames it into place. What FormatSettings writes must stay readable by
 * ApplyLine, so a new key needs a change in both.
 */
#include "platform/system/Settings.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/canvas/Scale.h"

namespace platform {
namespace {

// The largest file read: a settings file is a few lines.
constexpr std::streamsize kMaxSettingsBytes = 64 * 1024;

std::string Trimmed(const std::string& Text) {
  // The carriage return matters: files are read in binary, so CRLF line ends arrive whole.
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

std::optional<int> ParseNumber(const std::string& Value, int Low, int High) {
  int Number = 0;
  const char* End = Value.data() + Value.size();
  // Stop must reach the end, so "12px" is refused rather than read as 12; an empty value or one
  // too big for int gives an error.
  const auto [Stop, Error] = std::from_chars(Value.data(), End, Number);
  if (Error != std::errc() || Stop != End || Number < Low || Number > High) return std::nullopt;
  return Number;
}

// A window's numbers as read, each until it is known to be good.
struct TPlaceRead {
  std::optional<int> Left, Top, Width, Height;
};

// A window smaller than this is no place to play; larger than this is no real screen.
constexpr int kMinWindowSide = 200;
constexpr int kMaxCoordinate = 32767;

// Splits at the first '=', and a later line for the same key overrides an earlier one. A bad flag
// or scale keeps the value already held, but a bad window number clears its slot, which drops the
// whole window.
void ApplyLine(const std::string& Line, TSettings& Settings, TPlaceRead& Place) {
  const auto Equals = Line.find('=');
  if (Equals == std::string::npos) return;
  const std::string Key = Trimmed(Line.substr(0, Equals));
  const std::string Value = Trimmed(Line.substr(Equals + 1));
  if (Key == "muted" || Key == "windowed") {
    if (const auto Flag = ParseFlag(Value))
      (Key == "muted" ? Settings.Muted : Settings.Windowed) = *Flag;
  } else if (Key == "scale") {
    if (Value == "auto") {
      Settings.Scale = kScaleAuto;
    } else if (const auto Scale = ParseNumber(Value, 1, kMaxScale)) {
      Settings.Scale = *Scale;
    }
  } else if (Key == "window_left") {
    Place.Left = ParseNumber(Value, -kMaxCoordinate, kMaxCoordinate);
  } else if (Key == "window_top") {
    Place.Top = ParseNumber(Value, -kMaxCoordinate, kMaxCoordinate);
  } else if (Key == "window_width") {
    Place.Width = ParseNumber(Value, kMinWindowSide, kMaxCoordinate);
  } else if (Key == "window_height") {
    Place.Height = ParseNumber(Value, kMinWindowSide, kMaxCoordinate);
  }
}

std::optional<std::string> AbsoluteEnv(const char* Name) {
  const char* Value = std::getenv(Name);
  // A relative path would depend on the working directory, so it counts as unset; so does an empty
  // value.
  if (Value == nullptr || Value[0] != '/') return std::nullopt;
  return std::string(Value);
}

}  // namespace

TSettings ParseSettings(const std::string& Text) {
  TSettings Settings;
  TPlaceRead Place;
  std::istringstream Lines(Text);
  std::string Line;
  while (std::getline(Lines, Line)) {
    const std::string Content = Trimmed(Line);
    // Section headings are skipped like remarks: keys count the same under any of them.
    if (Content.empty() || Content[0] == '#' || Content[0] == ';' || Content[0] == '[') continue;
    ApplyLine(Content, Settings, Place);
  }
  // With three good numbers and one bad or absent, the window stays at its default, Width 0.
  if (Place.Left && Place.Top && Place.Width && Place.Height)
    Settings.Window = TWindowPlace{*Place.Left, *Place.Top, *Place.Width, *Place.Height};
  return Settings;
}

std::string FormatSettings(const TSettings& Settings) {
  std::string Text = "# Wispvire's settings, written by the game.\n[wispvire]\n";
  Text += std::string("muted=") + (Settings.Muted ? "1" : "0") + "\n";
  Text += std::string("windowed=") + (Settings.Windowed ? "1" : "0") + "\n";
  // Zero or less is written as "auto", which ApplyLine turns back into kScaleAuto.
  Text += "scale=" + (Settings.Scale > 0 ? std::to_string(Settings.Scale) : "auto") + "\n";
  const TWindowPlace& W = Settings.Window;
  // Width 0 means no place is kept, so its four lines are left out.
  if (W.Width > 0) {
    Text += "window_left=" + std::to_string(W.Left) + "\nwindow_top=" + std::to_string(W.Top) +
            "\nwindow_width=" + std::to_string(W.Width) +
            "\nwindow_height=" + std::to_string(W.Height) + "\n";
  }
  return Text;
}

std::optional<std::string> SettingsPath() {
#ifdef _WIN32
  // Windows keeps a user's program settings in the roaming application data folder.
  const char* AppData = std::getenv("APPDATA");
  if (AppData != nullptr && AppData[0] != '\0')
    return std::string(AppData) + "\\Wispvire\\settings.ini";
#endif
  if (const auto Config = AbsoluteEnv("XDG_CONFIG_HOME")) return *Config + "/wispvire/settings.ini";
  if (const auto Home = AbsoluteEnv("HOME")) return *Home + "/.config/wispvire/settings.ini";
  return std::nullopt;
}

TSettings LoadSettings(const std::string& Path) {
  std::ifstream File(Path, std::ios::binary);
  if (!File) return {};
  std::string Text(size_t(kMaxSettingsBytes), '\0');
  File.read(Text.data(), kMaxSettingsBytes);
  // Cuts the buffer to what was read; a file beyond the limit is parsed only up to it.
  Text.resize(size_t(File.gcount()));
  return ParseSettings(Text);
}

bool SaveSettings(const std::string& Path, const TSettings& Settings) {
  namespace fs = std::filesystem;
  std::error_code Error;
  // The result is not checked here: if the folder is still missing, opening the temporary file
  // fails below.
  fs::create_directories(fs::path(Path).parent_path(), Error);
  // Beside the target, so the rename stays within one folder.
  const std::string Temporary = Path + ".tmp";
  {
    std::ofstream File(Temporary, std::ios::binary | std::ios::trunc);
    File << FormatSettings(Settings);
    // Pushes buffered text out now, so that a full disk shows in the test below and not after it.
    File.flush();
    if (!File) {
      fs::remove(Temporary, Error);
      return false;
    }
  }
  // The stream was closed at the end of the block above, so the file is complete before it takes
  // the old one's place.
  fs::rename(Temporary, Path, Error);
  if (!Error) return true;
  std::error_code Ignored;
  fs::remove(Temporary, Ignored);
  return false;
}

}  // namespace platform
