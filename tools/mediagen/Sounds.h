// Every sound of the game, synthesised from scratch.
#pragma once
#include <string>
#include <vector>

namespace mediagen {

struct Sound {
  std::string Name;            // file name inside SND
  std::vector<float> Samples;  // mono, 44100 Hz, peak below 0 dBFS
};

std::vector<Sound> MakeSounds();

}  // namespace mediagen
