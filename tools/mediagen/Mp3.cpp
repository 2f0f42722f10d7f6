/*
 * Encodes mono float samples to MP3 in memory, then either writes the bytes to a file or decodes
 * them again for measuring. Both routes share one encoder setup and one encoding function, so at
 * the same bit rate they work from the same stream. The LAME handles are held by smart pointers
 * and so released when an error is thrown.
 */
#include "Mp3.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace mediagen {
namespace {

using LameHandle = std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)>;

LameHandle OpenEncoder(int Kbps) {
  LameHandle Lame(lame_init(), &lame_close);
  if (!Lame) throw std::runtime_error("lame_init failed");
  lame_set_in_samplerate(Lame.get(), kSampleRate);
  lame_set_out_samplerate(Lame.get(), kSampleRate);
  lame_set_num_channels(Lame.get(), 1);
  lame_set_mode(Lame.get(), MONO);
  lame_set_VBR(Lame.get(), vbr_off);
  lame_set_brate(Lame.get(), Kbps);
  lame_set_quality(Lame.get(), 2);
  // No ID3 tag and no Xing/LAME info frame: nothing but audio frames.
  lame_set_write_id3tag_automatic(Lame.get(), 0);
  lame_set_bWriteVbrTag(Lame.get(), 0);
  // Has to follow the setters above, because it derives the encoder's working state from them.
  if (lame_init_params(Lame.get()) < 0) throw std::runtime_error("lame_init_params failed");
  return Lame;
}

std::vector<unsigned char> EncodeMp3(const std::vector<float>& Samples, int Kbps) {
  LameHandle Lame = OpenEncoder(Kbps);
  // Clamping comes before the conversion to short, so a sample of 1.5 becomes 32767 instead of
  // wrapping round; -1 becomes -32767.
  std::vector<short> Pcm(Samples.size());
  std::transform(Samples.begin(), Samples.end(), Pcm.begin(),
                 [](float S) { return short(std::lround(std::clamp(S, -1.0f, 1.0f) * 32767.0f)); });
  // Room for LAME's worst case, 1.25 bytes a sample plus 7200, and another 7200 for the flush:
  // 44100 samples get 55125 + 14400 = 69525 bytes.
  std::vector<unsigned char> Out(Pcm.size() * 5 / 4 + 7200 + 7200);
  // The encoder is set to one channel, so the same buffer can stand in for both sides.
  const int Written = lame_encode_buffer(Lame.get(), Pcm.data(), Pcm.data(), int(Pcm.size()),
                                         Out.data(), int(Out.size()));
  if (Written < 0) throw std::runtime_error("lame_encode_buffer failed");
  const int Flushed =
      lame_encode_flush(Lame.get(), Out.data() + Written, int(Out.size()) - Written);
  if (Flushed < 0) throw std::runtime_error("lame_encode_flush failed");
  Out.resize(size_t(Written) + size_t(Flushed));
  return Out;
}

}  // namespace

void WriteMp3(const std::string& Path, const std::vector<float>& Samples, int Kbps) {
  // Encoding finishes before the file is opened, so an encoder error leaves an existing file
  // untouched.
  const std::vector<unsigned char> Bytes = EncodeMp3(Samples, Kbps);
  std::ofstream File(Path, std::ios::binary);
  File.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
  if (!File) throw std::runtime_error("cannot write " + Path);
}

std::vector<float> ThroughMp3(const std::vector<float>& Samples) {
  std::vector<unsigned char> Bytes = EncodeMp3(Samples, kGameKbps);
  std::unique_ptr<std::remove_pointer_t<hip_t>, int (*)(hip_t)> Decoder(hip_decode_init(),
                                                                        &hip_decode_exit);
  if (!Decoder) throw std::runtime_error("hip_decode_init failed");
  std::vector<float> Out;
  std::vector<short> Left(1152 * 4), Right(Left.size());
  // Fed a piece at a time; after each piece, drained until the decoder wants more.
  constexpr size_t kPiece = 1024;
  for (size_t At = 0; At < Bytes.size(); At += kPiece) {
    // The last piece may be short: 2500 bytes go in as 1024, 1024 and 452.
    size_t Feed = std::min(kPiece, Bytes.size() - At);
    for (;;) {
      const int Got =
          hip_decode1(Decoder.get(), Bytes.data() + At, Feed, Left.data(), Right.data());
      // The piece has been handed over, so later calls pass length 0 and just fetch frames the
      // decoder still holds; passing it again would duplicate audio.
      Feed = 0;
      if (Got < 0) throw std::runtime_error("hip_decode1 failed");
      if (Got == 0) break;
      // The stream is mono, so the left channel carries all of it.
      for (size_t I = 0; I < size_t(Got); ++I) Out.push_back(float(Left[I]) / 32768.0f);
    }
  }
  return Out;
}

}  // namespace mediagen
