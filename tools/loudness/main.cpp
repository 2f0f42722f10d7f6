// wv_loudness: measures sound files as the game decodes them and prints a Markdown table
// of integrated loudness, true peak and length.
//   wv_loudness <file.mp3>...
#include <cstdio>
#include <filesystem>
#include <optional>

#include "Loudness.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/Sound.h"

int main(int Argc, char** Argv) {
  if (Argc < 2) {
    std::fprintf(stderr, "usage: wv_loudness <sound file>...\n");
    return 2;
  }
  std::printf("| file | loudness | true peak | length |\n|---|---|---|---|\n");
  int Failures = 0;
  for (int I = 1; I < Argc; ++I) {
    const std::string Name = std::filesystem::path(Argv[I]).filename().string();
    const std::optional<platform::audio::TDecodedPcm> Pcm = platform::audio::DecodedPcm(Argv[I]);
    if (!Pcm) {
      std::fprintf(stderr, "wv_loudness: cannot decode %s\n", Argv[I]);
      ++Failures;
      continue;
    }
    const loudness::TMeasurement M =
        loudness::Measure(Pcm->Samples, Pcm->Channels, platform::audio::kSampleRate);
    std::printf("| `%s` | %.1f LUFS | %.1f dBTP | %.2f s |\n", Name.c_str(), M.Lufs, M.TruePeakDb,
                M.Seconds);
  }
  return Failures ? 1 : 0;
}
