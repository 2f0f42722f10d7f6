// Encodes synthesised sound as MP3 through LAME, with no tags, so output depends on the samples
// only.
#pragma once
#include <string>
#include <vector>

namespace mediagen {

constexpr int kSampleRate = 44100;
// The game's sounds; the browser's copies of the music, which are most of a first visit's
// bytes, at half the rate (the media test checks they measure as the game's own).
constexpr int kGameKbps = 128;
constexpr int kWebMusicKbps = 64;

// Mono samples in [-1, 1] at kSampleRate, written as CBR at Kbps. Throws on failure.
void WriteMp3(const std::string& Path, const std::vector<float>& Samples, int Kbps = kGameKbps);

// The samples as WriteMp3 would write them, decoded again (LAME's own decoder): what a
// player hears, encoder delay and all, for measuring. Throws on failure.
std::vector<float> ThroughMp3(const std::vector<float>& Samples);

}  // namespace mediagen
