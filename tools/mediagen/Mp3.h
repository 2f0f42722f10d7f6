// Encodes synthesised sound as MP3 through LAME, with no tags, so output depends on the samples
// only.
#pragma once
#include <string>
#include <vector>

namespace mediagen {

constexpr int kSampleRate = 44100;

// Mono samples in [-1, 1] at kSampleRate, written as 128 kbit/s CBR. Throws on failure.
void WriteMp3(const std::string& Path, const std::vector<float>& Samples);

// The samples as WriteMp3 would write them, decoded again (LAME's own decoder): what a
// player hears, encoder delay and all, for measuring. Throws on failure.
std::vector<float> ThroughMp3(const std::vector<float>& Samples);

}  // namespace mediagen
