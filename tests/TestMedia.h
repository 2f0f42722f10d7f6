// Media files made in code for the tests: tones encoded as MP3, pictures encoded as
// JPEG, and the process's peak address-space size for allocation checks.
#pragma once
#include <gtest/gtest.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "JpegEncoder.h"

namespace wvtest {

inline std::vector<int16_t> Tone(double Seconds, int Rate, int Channels, double Amplitude,
                          double Hz = 440) {
  const size_t Frames = static_cast<size_t>(Seconds * Rate);
  std::vector<int16_t> Samples;
  for (size_t F = 0; F < Frames; ++F) {
    const double Value = Amplitude * 32767 * std::sin(2 * M_PI * Hz * F / Rate);
    for (int C = 0; C < Channels; ++C) Samples.push_back(static_cast<int16_t>(Value));
  }
  return Samples;
}

struct TEncoding {
  int Rate = 44100;
  int Channels = 2;
  bool FreeFormat = false;
  // The LAME tag lets the decoder trim the encoder's delay and padding.
  bool GaplessTag = true;
};

// MP3 bytes of the samples.
inline std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& Samples, TEncoding Encoding) {
  lame_global_flags* Lame = lame_init();
  lame_set_num_channels(Lame, Encoding.Channels);
  lame_set_in_samplerate(Lame, Encoding.Rate);
  lame_set_out_samplerate(Lame, Encoding.Rate);
  lame_set_mode(Lame, Encoding.Channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(Lame, Encoding.FreeFormat ? 160 : 128);
  lame_set_free_format(Lame, Encoding.FreeFormat ? 1 : 0);
  lame_set_bWriteVbrTag(Lame, Encoding.GaplessTag ? 1 : 0);
  lame_set_quality(Lame, 5);
  EXPECT_EQ(lame_init_params(Lame), 0);
  const int Frames = static_cast<int>(Samples.size() / Encoding.Channels);
  std::vector<uint8_t> Out(Frames * 5 / 4 + 7200 + 16384);
  std::vector<int16_t> Copy = Samples;
  int Size = Encoding.Channels == 2
                 ? lame_encode_buffer_interleaved(Lame, Copy.data(), Frames, Out.data(),
                                                  static_cast<int>(Out.size()))
                 : lame_encode_buffer(Lame, Copy.data(), Copy.data(), Frames, Out.data(),
                                      static_cast<int>(Out.size()));
  EXPECT_GE(Size, 0);
  Size += lame_encode_flush(Lame, Out.data() + Size, static_cast<int>(Out.size()) - Size);
  Out.resize(Size);
  if (Encoding.GaplessTag) {
    uint8_t Tag[2880];
    const size_t TagSize = lame_get_lametag_frame(Lame, Tag, sizeof Tag);
    std::copy(Tag, Tag + std::min(TagSize, Out.size()), Out.begin());
  }
  lame_close(Lame);
  return Out;
}

// The process's peak address-space size so far, from /proc.
inline size_t PeakVirtualKiB() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("VmPeak:", 0) == 0) return std::stoul(Line.substr(7));
  return 0;
}

}  // namespace wvtest
