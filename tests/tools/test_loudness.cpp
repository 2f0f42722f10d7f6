// The loudness meter against what BS.1770-4 and EBU Tech 3341 give: the K-weighting's
// tabulated coefficients, the gating cases of the EBU's test signals, and the true peak
// of a tone whose samples all miss its crests.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Loudness.h"

namespace {

constexpr double kRate = 48000;

// A 1 kHz tone at Dbfs (peak) for Seconds, in both channels of interleaved stereo,
// appended to Out.
void AppendTone(std::vector<float>& Out, double Dbfs, double Seconds, double Hz = 1000) {
  const double Amplitude = std::pow(10.0, Dbfs / 20.0);
  const size_t Frames = size_t(Seconds * kRate);
  const size_t Start = Out.size() / 2;
  for (size_t F = 0; F < Frames; ++F) {
    const float S = float(Amplitude * std::sin(2 * M_PI * Hz * double(Start + F) / kRate));
    Out.push_back(S);
    Out.push_back(S);
  }
}

TEST(Loudness, KWeightingAt48kHzIsTheStandardsTable) {
  const auto Stages = loudness::KWeighting(48000);
  const double Shelf[] = {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                          0.73248077421585};
  const double HighPass[] = {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
  const double* Tables[] = {Shelf, HighPass};
  for (size_t S = 0; S < 2; ++S) {
    const loudness::TBiquad& Q = Stages[S];
    const double Got[] = {Q.B0, Q.B1, Q.B2, Q.A1, Q.A2};
    for (size_t I = 0; I < 5; ++I) EXPECT_NEAR(Got[I], Tables[S][I], 1e-8) << S << ", " << I;
  }
}

struct TSegment {
  double Dbfs;
  double Seconds;
};
struct TGatingCase {
  const char* Name;
  std::vector<TSegment> Segments;
  double Lufs;
};

// EBU Tech 3341, test signals 1 to 5: the relative gate drops the quiet parts, the
// absolute gate the near-silent ones.
TEST(Loudness, IntegratedLoudnessOfTheEbuTestSignals) {
  const std::vector<TGatingCase> Cases = {
      {"1: -23 dBFS", {{-23, 20}}, -23.0},
      {"2: -33 dBFS", {{-33, 20}}, -33.0},
      {"3: quiet ends under the relative gate", {{-36, 10}, {-23, 60}, {-36, 10}}, -23.0},
      {"4: near silence under the absolute gate",
       {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}},
       -23.0},
      {"5: both parts count", {{-26, 20}, {-20, 20.1}, {-26, 20}}, -23.0},
  };
  for (const TGatingCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::vector<float> Signal;
    for (const TSegment& S : Case.Segments) AppendTone(Signal, S.Dbfs, S.Seconds);
    EXPECT_NEAR(loudness::IntegratedLoudness(Signal.data(), Signal.size() / 2, 2, kRate), Case.Lufs,
                0.1);
  }
}

TEST(Loudness, MonoMeasuresOneChannelAndShortSoundsOneBlock) {
  std::vector<float> Stereo;
  AppendTone(Stereo, -20, 5);
  std::vector<float> Mono;
  for (size_t I = 0; I < Stereo.size(); I += 2) Mono.push_back(Stereo[I]);
  // One channel carries half the power of two.
  EXPECT_NEAR(loudness::IntegratedLoudness(Mono.data(), Mono.size(), 1, kRate),
              loudness::IntegratedLoudness(Stereo.data(), Mono.size(), 2, kRate) - 3.01, 0.01);
  // 100 ms of tone counts as one block of 400 ms that is a quarter tone.
  const std::vector<float> Short(Mono.begin(), Mono.begin() + long(0.1 * kRate));
  EXPECT_NEAR(loudness::IntegratedLoudness(Short.data(), Short.size(), 1, kRate),
              loudness::IntegratedLoudness(Mono.data(), Mono.size(), 1, kRate) - 6.02, 0.1);
  const std::vector<float> Silence(48000, 0.0f);
  EXPECT_EQ(loudness::IntegratedLoudness(Silence.data(), Silence.size(), 1, kRate),
            loudness::kSilenceLufs);
}

TEST(Loudness, TruePeakFindsTheCrestsBetweenSamples) {
  // A tone at a quarter of the rate, 45 degrees off: every sample sits at 0.707 of the
  // crest (-3 dB), the crests fall halfway between samples.
  std::vector<float> Quarter(4800);
  for (size_t I = 0; I < Quarter.size(); ++I)
    Quarter[I] = float(0.5 * std::sin(M_PI / 2 * double(I) + M_PI / 4));
  // Tech 3341 allows a 4x meter +0.2 / -0.4 dB.
  const double Crest = 20 * std::log10(0.5);
  const double TruePeak = loudness::TruePeakDb(Quarter.data(), Quarter.size(), 1);
  EXPECT_GE(TruePeak, Crest - 0.4);
  EXPECT_LE(TruePeak, Crest + 0.2);
  // A slow tone: its samples already catch its crest.
  std::vector<float> Slow;
  AppendTone(Slow, -10, 1, 100);
  EXPECT_NEAR(loudness::TruePeakDb(Slow.data(), Slow.size() / 2, 2), -10, 0.01);
}

}  // namespace
