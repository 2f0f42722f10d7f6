// MP3 files made in code, for the tests and the fuzzers' seed corpus: any rate, channel
// count, bit rate or VBR, with or without the LAME tag, from samples given by the caller.
#pragma once
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace testkit {

struct TMp3Encoding {
  int Rate = 44100;
  int Channels = 2;
  int Kbps = 128;
  bool Vbr = false;
  bool FreeFormat = false;
  // The LAME tag lets the decoder trim the encoder's delay and padding. LAME leaves it out
  // where it does not fit in a frame: below 64 kbit/s in MPEG-2, 32 in MPEG-2.5.
  bool GaplessTag = true;
  int Quality = 5;
};

// Interleaved samples of a sine tone, the same on every channel.
inline std::vector<int16_t> Tone(double Seconds, int Rate, int Channels, double Amplitude,
                                 double Hz = 440) {
  const size_t Frames = static_cast<size_t>(Seconds * Rate);
  std::vector<int16_t> Samples;
  Samples.reserve(Frames * static_cast<size_t>(Channels));
  for (size_t F = 0; F < Frames; ++F) {
    const double Value = Amplitude * 32767 * std::sin(2 * std::numbers::pi * Hz * F / Rate);
    for (int C = 0; C < Channels; ++C) Samples.push_back(static_cast<int16_t>(Value));
  }
  return Samples;
}

// MP3 bytes of the interleaved samples; empty when LAME refuses the settings.
inline std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& Samples,
                                      const TMp3Encoding& Encoding) {
  lame_global_flags* Lame = lame_init();
  lame_set_num_channels(Lame, Encoding.Channels);
  lame_set_in_samplerate(Lame, Encoding.Rate);
  lame_set_out_samplerate(Lame, Encoding.Rate);
  lame_set_mode(Lame, Encoding.Channels == 1 ? MONO : JOINT_STEREO);
  if (Encoding.Vbr) {
    lame_set_VBR(Lame, vbr_default);
  } else {
    lame_set_brate(Lame, Encoding.Kbps);
  }
  lame_set_free_format(Lame, Encoding.FreeFormat ? 1 : 0);
  lame_set_bWriteVbrTag(Lame, Encoding.GaplessTag ? 1 : 0);
  lame_set_quality(Lame, Encoding.Quality);
  if (lame_init_params(Lame) != 0) {
    lame_close(Lame);
    return {};
  }
  const int Frames = static_cast<int>(Samples.size() / static_cast<size_t>(Encoding.Channels));
  std::vector<uint8_t> Out(static_cast<size_t>(Frames) * 5 / 4 + 7200 + 16384);
  std::vector<int16_t> Copy = Samples;  // LAME's input pointers are not const
  const int Capacity = static_cast<int>(Out.size());
  int Size = Encoding.Channels == 2
                 ? lame_encode_buffer_interleaved(Lame, Copy.data(), Frames, Out.data(), Capacity)
                 : lame_encode_buffer(Lame, Copy.data(), Copy.data(), Frames, Out.data(), Capacity);
  if (Size < 0) {
    lame_close(Lame);
    return {};
  }
  Size += lame_encode_flush(Lame, Out.data() + Size, Capacity - Size);
  Out.resize(static_cast<size_t>(Size));
  if (Encoding.GaplessTag) {
    uint8_t Tag[2880];
    const size_t TagSize = lame_get_lametag_frame(Lame, Tag, sizeof Tag);
    std::copy(Tag, Tag + std::min(TagSize, Out.size()), Out.begin());
  }
  lame_close(Lame);
  return Out;
}

}  // namespace testkit
