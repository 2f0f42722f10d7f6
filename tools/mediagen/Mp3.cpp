#include "Mp3.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace mediagen {
namespace {

using LameHandle = std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)>;

LameHandle OpenEncoder() {
  LameHandle Lame(lame_init(), &lame_close);
  if (!Lame) throw std::runtime_error("lame_init failed");
  lame_set_in_samplerate(Lame.get(), kSampleRate);
  lame_set_out_samplerate(Lame.get(), kSampleRate);
  lame_set_num_channels(Lame.get(), 1);
  lame_set_mode(Lame.get(), MONO);
  lame_set_VBR(Lame.get(), vbr_off);
  lame_set_brate(Lame.get(), 128);
  lame_set_quality(Lame.get(), 2);
  // No ID3 tag and no Xing/LAME info frame: nothing but audio frames.
  lame_set_write_id3tag_automatic(Lame.get(), 0);
  lame_set_bWriteVbrTag(Lame.get(), 0);
  if (lame_init_params(Lame.get()) < 0) throw std::runtime_error("lame_init_params failed");
  return Lame;
}

}  // namespace

void WriteMp3(const std::string& Path, const std::vector<float>& Samples) {
  LameHandle Lame = OpenEncoder();
  std::vector<short> Pcm(Samples.size());
  std::transform(Samples.begin(), Samples.end(), Pcm.begin(),
                 [](float S) { return short(std::lround(std::clamp(S, -1.0f, 1.0f) * 32767.0f)); });
  std::vector<unsigned char> Out(Pcm.size() * 5 / 4 + 7200 + 7200);
  const int Written = lame_encode_buffer(Lame.get(), Pcm.data(), Pcm.data(), int(Pcm.size()),
                                         Out.data(), int(Out.size()));
  if (Written < 0) throw std::runtime_error("lame_encode_buffer failed for " + Path);
  const int Flushed =
      lame_encode_flush(Lame.get(), Out.data() + Written, int(Out.size()) - Written);
  if (Flushed < 0) throw std::runtime_error("lame_encode_flush failed for " + Path);
  std::ofstream File(Path, std::ios::binary);
  File.write(reinterpret_cast<const char*>(Out.data()), Written + Flushed);
  if (!File) throw std::runtime_error("cannot write " + Path);
}

}  // namespace mediagen
