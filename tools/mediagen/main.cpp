// mediagen: draws every picture and synthesises every sound of Wispvire.
//   mediagen <out>/MEDIA [--contact-sheet <file.png>] [--icons <hicolor folder>]
//            [--web-sounds <folder>]
// writes <out>/MEDIA/GFX/* and <out>/MEDIA/SND/*, the desktop icon in every size, and the
// browser's smaller copies of the music; the same source gives the same bytes.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Art.h"
#include "Bmp.h"
#include "ContactSheet.h"
#include "Jpeg.h"
#include "LoudnessPlan.h"
#include "Mp3.h"
#include "Sounds.h"

namespace fs = std::filesystem;
using namespace mediagen;

namespace {

struct Options {
  std::string MediaDir;
  std::string ContactSheet;
  std::string IconDir;
  std::string WebSoundDir;
};

bool ParseArgs(int Argc, char** Argv, Options& Out) {
  for (int I = 1; I < Argc; ++I) {
    const std::string Arg = Argv[I];
    if (Arg == "--contact-sheet" && I + 1 < Argc)
      Out.ContactSheet = Argv[++I];
    else if (Arg == "--icons" && I + 1 < Argc)
      Out.IconDir = Argv[++I];
    else if (Arg == "--web-sounds" && I + 1 < Argc)
      Out.WebSoundDir = Argv[++I];
    else if (!Arg.empty() && Arg[0] != '-' && Out.MediaDir.empty())
      Out.MediaDir = Arg;
    else
      return false;
  }
  return !Out.MediaDir.empty() || !Out.ContactSheet.empty() || !Out.IconDir.empty();
}

std::vector<Sheet> AllSheets() {
  std::vector<Sheet> All;
  for (auto Make : {MakeDucks, MakeDog, MakeUi, MakeTitleLetters, MakeScenery})
    for (Sheet& S : Make()) All.push_back(std::move(S));
  return All;
}

void WritePictures(const fs::path& Gfx, const std::vector<Sheet>& Sheets) {
  fs::create_directories(Gfx);
  for (const Sheet& S : Sheets) {
    if (S.Kind == Format::Jpeg)
      WriteJpeg((Gfx / S.Name).string(), S.Pixels);
    else
      WriteBmp((Gfx / S.Name).string(), S.Pixels);
  }
}

// The game's sounds into Snd; with Web, the music again, smaller, into Web.
void WriteSounds(const fs::path& Snd, const std::string& Web) {
  fs::create_directories(Snd);
  if (!Web.empty()) fs::create_directories(Web);
  for (const Sound& S : MakeSounds()) {
    WriteMp3((Snd / S.Name).string(), S.Samples);
    const TPlannedSound* Planned = PlannedSound(S.Name);
    if (!Web.empty() && Planned && Planned->Group == TGroup::Music)
      WriteMp3((fs::path(Web) / S.Name).string(), S.Samples, kWebMusicKbps);
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  Options Opts;
  if (!ParseArgs(Argc, Argv, Opts)) {
    std::cerr << "usage: mediagen <MEDIA folder> [--contact-sheet <file.png>]"
                 " [--icons <hicolor folder>] [--web-sounds <folder>]\n";
    return 2;
  }
  try {
    const std::vector<Sheet> Sheets = AllSheets();
    if (!Opts.MediaDir.empty()) {
      WritePictures(fs::path(Opts.MediaDir) / "GFX", Sheets);
      WriteSounds(fs::path(Opts.MediaDir) / "SND", Opts.WebSoundDir);
    }
    if (!Opts.ContactSheet.empty()) WriteContactSheet(Opts.ContactSheet, Sheets);
    if (!Opts.IconDir.empty()) WriteIcons(Opts.IconDir);
  } catch (const std::exception& E) {
    std::cerr << "mediagen: " << E.what() << "\n";
    return 1;
  }
  return 0;
}
