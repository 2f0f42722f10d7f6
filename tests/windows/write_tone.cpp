// Writes the MP3 the Windows probe decodes: a sine tone encoded by LAME with its gapless
// tag, through the tests' own encoder. Built and run on the build machine.
//   write_tone OUT.mp3
// Prints the probe's arguments for it: OUT.mp3 HZ AMPLITUDE RATE FRAMES.
#include <cstdio>
#include <fstream>

#include "testkit/Mp3Encoder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.mp3\n", argv[0]);
    return 2;
  }
  // Not a whole number of MP3 frames (1152 samples), so only a decoder that honours the
  // tag's padding ends on the right sample.
  constexpr double Hz = 440, Amplitude = 0.5, Seconds = 1.3;
  const testkit::TMp3Encoding Encoding;  // 44.1 kHz stereo, 128 kb/s, tagged
  const auto Samples = testkit::Tone(Seconds, Encoding.Rate, Encoding.Channels, Amplitude, Hz);
  const auto Bytes = testkit::EncodeMp3(Samples, Encoding);
  std::ofstream Out(argv[1], std::ios::binary);
  Out.write(reinterpret_cast<const char*>(Bytes.data()),
            static_cast<std::streamsize>(Bytes.size()));
  if (Bytes.empty() || !Out.flush()) {
    std::fprintf(stderr, "write_tone: could not encode or write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s %g %g %d %zu\n", argv[1], Hz, Amplitude, Encoding.Rate,
              Samples.size() / static_cast<size_t>(Encoding.Channels));
  return 0;
}
