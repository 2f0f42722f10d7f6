// Media files made in code for the tests: tones encoded as MP3, pictures encoded as
// JPEG, and the process's peak address-space size for allocation checks.
#pragma once
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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

struct TJpegSpec {
  int Width = 16;
  int Height = 16;
  J_COLOR_SPACE Space = JCS_RGB;
  int Components = 3;
  std::function<void(int X, int Y, uint8_t* Sample)> Paint;
  bool Progressive = false;
  std::vector<jpeg_scan_info> Scans;  // a custom scan script when not empty
};

inline std::vector<uint8_t> EncodeJpeg(const TJpegSpec& S) {
  jpeg_compress_struct C;
  jpeg_error_mgr Err;
  C.err = jpeg_std_error(&Err);
  jpeg_create_compress(&C);
  unsigned char* Out = nullptr;
  unsigned long OutSize = 0;
  jpeg_mem_dest(&C, &Out, &OutSize);
  C.image_width = JDIMENSION(S.Width);
  C.image_height = JDIMENSION(S.Height);
  C.input_components = S.Components;
  C.in_color_space = S.Space;
  jpeg_set_defaults(&C);
  jpeg_set_quality(&C, 100, TRUE);
  for (int I = 0; I < C.num_components; ++I)  // no chroma subsampling: colours stay exact
    C.comp_info[I].h_samp_factor = C.comp_info[I].v_samp_factor = 1;
  if (S.Progressive) jpeg_simple_progression(&C);
  if (!S.Scans.empty()) {
    C.scan_info = S.Scans.data();
    C.num_scans = int(S.Scans.size());
  }
  jpeg_start_compress(&C, TRUE);
  std::vector<uint8_t> Row(size_t(S.Width * S.Components));
  while (C.next_scanline < C.image_height) {
    for (int X = 0; X < S.Width; ++X)
      S.Paint(X, int(C.next_scanline), &Row[size_t(X * S.Components)]);
    JSAMPROW Rows[] = {Row.data()};
    jpeg_write_scanlines(&C, Rows, 1);
  }
  jpeg_finish_compress(&C);
  jpeg_destroy_compress(&C);
  std::vector<uint8_t> Result(Out, Out + OutSize);
  std::free(Out);
  return Result;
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
