#include "Loudness.h"

#include <algorithm>
#include <cmath>

namespace loudness {
namespace {

// The analogue prototype of the K-weighting (the values the standard's 48 kHz
// coefficients come from).
constexpr double kShelfHz = 1681.974450955533;
constexpr double kShelfGainDb = 3.999843853973347;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kHighPassHz = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;

// 10 log10 of a mean square, offset as BS.1770 has it.
double LufsOf(double MeanSquare) {
  return MeanSquare > 0 ? -0.691 + 10.0 * std::log10(MeanSquare) : kSilenceLufs;
}

// The K-weighted signal of one channel, squared.
std::vector<double> WeightedPower(const float* Samples, size_t Frames, int Channels, int Channel,
                                  double Rate) {
  const std::array<TBiquad, 2> Stages = KWeighting(Rate);
  std::vector<double> Power(Frames);
  std::array<std::array<double, 4>, 2> State{};  // x1, x2, y1, y2 per stage
  for (size_t F = 0; F < Frames; ++F) {
    double X = Samples[F * size_t(Channels) + size_t(Channel)];
    for (size_t S = 0; S < 2; ++S) {
      const TBiquad& Q = Stages[S];
      auto& [X1, X2, Y1, Y2] = State[S];
      const double Y = Q.B0 * X + Q.B1 * X1 + Q.B2 * X2 - Q.A1 * Y1 - Q.A2 * Y2;
      X2 = X1;
      X1 = X;
      Y2 = Y1;
      Y1 = Y;
      X = Y;
    }
    Power[F] = X * X;
  }
  return Power;
}

// The mean square of every block (summed over the channels), in order.
std::vector<double> BlockPowers(const float* Samples, size_t Frames, int Channels, double Rate) {
  const size_t Step = size_t(std::lround(kBlockStepSeconds * Rate));
  const size_t StepsPerBlock = size_t(std::lround(kBlockSeconds / kBlockStepSeconds));
  const size_t Block = Step * StepsPerBlock;
  // Sums over each 100 ms step, all channels together.
  const size_t Steps = std::max(Frames, Block) / Step;
  std::vector<double> StepSums(Steps, 0.0);
  for (int C = 0; C < Channels; ++C) {
    const std::vector<double> Power = WeightedPower(Samples, Frames, Channels, C, Rate);
    for (size_t F = 0; F < std::min(Frames, Steps * Step); ++F) StepSums[F / Step] += Power[F];
  }
  std::vector<double> Blocks;
  for (size_t First = 0; First + StepsPerBlock <= Steps; ++First) {
    double Sum = 0;
    for (size_t S = First; S < First + StepsPerBlock; ++S) Sum += StepSums[S];
    Blocks.push_back(Sum / double(Block));
  }
  return Blocks;
}

double MeanOfBlocksAbove(const std::vector<double>& Blocks, double GateLufs) {
  double Sum = 0;
  size_t Count = 0;
  for (double Power : Blocks)
    if (LufsOf(Power) > GateLufs) {
      Sum += Power;
      ++Count;
    }
  return Count ? Sum / double(Count) : 0.0;
}

// Kaiser window of shape Beta at X in [-1, 1].
double Kaiser(double X, double Beta) {
  auto BesselI0 = [](double V) {
    double Sum = 1, Term = 1;
    for (int K = 1; K < 40; ++K) {
      Term *= (V / (2 * K)) * (V / (2 * K));
      Sum += Term;
    }
    return Sum;
  };
  return BesselI0(Beta * std::sqrt(std::max(0.0, 1 - X * X))) / BesselI0(Beta);
}

constexpr int kOversampling = 4;
constexpr int kTapsPerSide = 12;  // 24 taps per phase

// The taps of each fractional phase p / 4 (p = 1..3): a Kaiser-windowed sinc, normalised
// to unit gain at DC. Tap k weighs the sample k - kTapsPerSide + 1 frames away.
using TPhase = std::array<double, 2 * kTapsPerSide>;
std::array<TPhase, kOversampling - 1> InterpolationPhases() {
  std::array<TPhase, kOversampling - 1> Phases{};
  for (int P = 1; P < kOversampling; ++P) {
    TPhase& Taps = Phases[size_t(P - 1)];
    double Sum = 0;
    double Offset = double(1 - kTapsPerSide) - double(P) / kOversampling;
    for (double& Tap : Taps) {
      const double Sinc = std::sin(M_PI * Offset) / (M_PI * Offset);
      Tap = Sinc * Kaiser(Offset / kTapsPerSide, 8.0);
      Sum += Tap;
      Offset += 1.0;
    }
    for (double& Tap : Taps) Tap /= Sum;
  }
  return Phases;
}

}  // namespace

std::array<TBiquad, 2> KWeighting(double Rate) {
  std::array<TBiquad, 2> Stages{};
  {
    const double K = std::tan(M_PI * kShelfHz / Rate);
    const double Vh = std::pow(10.0, kShelfGainDb / 20.0);
    const double Vb = std::pow(Vh, 0.4996667741545416);
    const double A0 = 1.0 + K / kShelfQ + K * K;
    Stages[0] = {(Vh + Vb * K / kShelfQ + K * K) / A0, 2.0 * (K * K - Vh) / A0,
                 (Vh - Vb * K / kShelfQ + K * K) / A0, 2.0 * (K * K - 1.0) / A0,
                 (1.0 - K / kShelfQ + K * K) / A0};
  }
  {
    const double K = std::tan(M_PI * kHighPassHz / Rate);
    const double A0 = 1.0 + K / kHighPassQ + K * K;
    Stages[1] = {1.0, -2.0, 1.0, 2.0 * (K * K - 1.0) / A0, (1.0 - K / kHighPassQ + K * K) / A0};
  }
  return Stages;
}

double IntegratedLoudness(const float* Samples, size_t Frames, int Channels, double Rate) {
  const std::vector<double> Blocks = BlockPowers(Samples, Frames, Channels, Rate);
  const double Ungated = MeanOfBlocksAbove(Blocks, kAbsoluteGateLufs);
  if (Ungated <= 0) return kSilenceLufs;
  const double RelativeGate = LufsOf(Ungated) + kRelativeGateLu;
  return LufsOf(MeanOfBlocksAbove(Blocks, std::max(RelativeGate, kAbsoluteGateLufs)));
}

double TruePeakDb(const float* Samples, size_t Frames, int Channels) {
  static const auto Phases = InterpolationPhases();
  // No value between samples exceeds the largest sample of its window times this.
  static const double Reach = [] {
    double Most = 0;
    for (const TPhase& Taps : Phases) {
      double Sum = 0;
      for (double Tap : Taps) Sum += std::fabs(Tap);
      Most = std::max(Most, Sum);
    }
    return Most;
  }();
  constexpr size_t kWindow = 2 * kTapsPerSide, kSpan = 8;
  double Peak = 0;
  // One channel with silence on both sides, where the filter rings in and out.
  std::vector<double> Padded(Frames + 4 * kTapsPerSide, 0.0);
  std::vector<double> SpanMax(Padded.size() / kSpan + 1, 0.0);
  for (int C = 0; C < Channels; ++C) {
    for (size_t F = 0; F < Frames; ++F) {
      const double X = Samples[F * size_t(Channels) + size_t(C)];
      Padded[F + 2 * kTapsPerSide] = X;
      Peak = std::max(Peak, std::fabs(X));
    }
    std::fill(SpanMax.begin(), SpanMax.end(), 0.0);
    for (size_t F = 0; F < Padded.size(); ++F)
      SpanMax[F / kSpan] = std::max(SpanMax[F / kSpan], std::fabs(Padded[F]));
    for (size_t F = 0; F + kWindow <= Padded.size(); ++F) {
      // Only windows that could hold a higher peak are interpolated.
      double Local = 0;
      for (size_t Span = F / kSpan; Span <= (F + kWindow - 1) / kSpan; ++Span)
        Local = std::max(Local, SpanMax[Span]);
      if (Local * Reach <= Peak) continue;
      // Between Padded[F + kTapsPerSide - 1] and the frame after it.
      for (const TPhase& Taps : Phases) {
        double Y = 0;
        for (size_t K = 0; K < Taps.size(); ++K) Y += Taps[K] * Padded[F + K];
        Peak = std::max(Peak, std::fabs(Y));
      }
    }
  }
  return Peak > 0 ? 20.0 * std::log10(Peak) : kSilenceLufs;
}

TMeasurement Measure(const std::vector<float>& Samples, int Channels, double Rate) {
  const size_t Frames = Samples.size() / size_t(Channels);
  return {IntegratedLoudness(Samples.data(), Frames, Channels, Rate),
          TruePeakDb(Samples.data(), Frames, Channels), double(Frames) / Rate};
}

}  // namespace loudness
