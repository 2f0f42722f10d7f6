// Loudness and true peak as ITU-R BS.1770-4 and EBU R128 define them, for the media
// generator, the tests and the README's media table. Samples are floats with full scale
// at 1.0, interleaved; mono and stereo (every channel weighs 1.0).
#pragma once
#include <array>
#include <cstddef>
#include <vector>

namespace loudness {

// The gates of the integrated loudness.
constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = -10.0;
// 400 ms blocks, a new one every 100 ms (75 % overlap).
constexpr double kBlockSeconds = 0.4;
constexpr double kBlockStepSeconds = 0.1;
// What a signal of silence measures: below anything the gates let through.
constexpr double kSilenceLufs = -200.0;

// One second-order section: b0, b1, b2, a1, a2 (a0 = 1).
struct TBiquad {
  double B0, B1, B2, A1, A2;
};

// The K-weighting filter at Rate: the high-frequency shelf (stage 1), then the
// high-pass (stage 2), derived from the analogue prototype so that at 48 kHz they are
// the coefficients BS.1770 tabulates.
std::array<TBiquad, 2> KWeighting(double Rate);

// Integrated loudness in LUFS. A signal shorter than one block is measured as if silence
// followed it up to one block, so a short effect measures as its one block does.
double IntegratedLoudness(const float* Samples, size_t Frames, int Channels, double Rate);

// True peak in dBTP: the largest magnitude of the signal upsampled 4 times (BS.1770-4
// Annex 2), never below the sample peak.
double TruePeakDb(const float* Samples, size_t Frames, int Channels);

struct TMeasurement {
  double Lufs = kSilenceLufs;
  double TruePeakDb = kSilenceLufs;
  double Seconds = 0;
};
TMeasurement Measure(const std::vector<float>& Samples, int Channels, double Rate);

}  // namespace loudness
