// Encodes synthesised sound as MP3 through LAME, with no tags, so output depends on the samples
// only.
#pragma once
#include <string>
#include <vector>

namespace mediagen {

constexpr int kSampleRate = 44100;

// Mono samples in [-1, 1] at kSampleRate, written as 128 kbit/s CBR. Throws on failure.
void WriteMp3(const std::string& Path, const std::vector<float>& Samples);

}  // namespace mediagen
