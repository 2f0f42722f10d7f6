/*
 * Synthesises sound as buffers of float samples at kRate, from oscillators, noise, filters and
 * envelopes. Oscillators take a phase counted in cycles, which callers advance by frequency over
 * rate and need not wrap. Sequence turns notes into enveloped tones and sums them through MixInto,
 * while the drum functions render single hits. SoftClip, LimitPeaks and FadeEdges rewrite a wave
 * in place. Noise and Biquad carry state from one sample to the next, so samples must be drawn and
 * filtered in time order.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace mediagen {

size_t SamplesFor(double Seconds) {
  return size_t(std::lround(Seconds * kRate));
}

double MidiToHz(double Note) {
  return 440.0 * std::pow(2.0, (Note - 69.0) / 12.0);
}

float Square(double Phase, double Duty) {
  return Phase - std::floor(Phase) < Duty ? 1.0f : -1.0f;
}

float Triangle(double Phase) {
  const double F = Phase - std::floor(Phase);
  return float(F < 0.5 ? 4 * F - 1 : 3 - 4 * F);
}

float Saw(double Phase) {
  return float(2 * (Phase - std::floor(Phase)) - 1);
}

// Xorshift: the same seed repeats the same noise, and a state of zero would stay zero. The low 16
// bits map to -1 up to just under 1.
float Noise::Next() {
  S_ ^= S_ << 13;
  S_ ^= S_ >> 17;
  S_ ^= S_ << 5;
  return float(S_ & 0xffff) / 32768.0f - 1.0f;
}

// Release starts from the level reached at Gate, so a note cut short in its attack fades without a
// jump. With Attack 0.005, Decay 0.08 and Sustain 0.6, the level at 0.045 s is 1 - 0.4 * 0.5 =
// 0.8.
double Envelope::At(double T, double Gate) const {
  auto Held = [&](double U) {
    if (U < Attack) return U / Attack;
    if (U < Attack + Decay) return 1.0 - (1.0 - Sustain) * (U - Attack) / Decay;
    return Sustain;
  };
  if (T < 0) return 0;
  if (T < Gate) return Held(T);
  const double Level = Held(Gate);
  return T < Gate + Release ? Level * (1.0 - (T - Gate) / Release) : 0.0;
}

// Dividing by A0 here spares Process a division per sample. The sample history is left alone, so a
// cutoff can be swept while the filter runs.
void Biquad::Set(double B0, double B1, double B2, double A0, double A1, double A2) {
  B0_ = B0 / A0;
  B1_ = B1 / A0;
  B2_ = B2 / A0;
  A1_ = A1 / A0;
  A2_ = A2 / A0;
}

void Biquad::LowPass(double Hz, double Q) {
  // The cap keeps the cutoff below half the sample rate, where sin(W) would reach zero.
  const double W = 2 * M_PI * std::min(Hz, kRate * 0.45) / kRate, Alpha = std::sin(W) / (2 * Q);
  const double C = std::cos(W);
  Set((1 - C) / 2, 1 - C, (1 - C) / 2, 1 + Alpha, -2 * C, 1 - Alpha);
}

void Biquad::HighPass(double Hz, double Q) {
  const double W = 2 * M_PI * std::min(Hz, kRate * 0.45) / kRate, Alpha = std::sin(W) / (2 * Q);
  const double C = std::cos(W);
  Set((1 + C) / 2, -(1 + C), (1 + C) / 2, 1 + Alpha, -2 * C, 1 - Alpha);
}

// The gain at the centre frequency is 1 whatever Q is; a higher Q only narrows the band.
void Biquad::BandPass(double Hz, double Q) {
  const double W = 2 * M_PI * std::min(Hz, kRate * 0.45) / kRate, Alpha = std::sin(W) / (2 * Q);
  const double C = std::cos(W);
  Set(Alpha, 0, -Alpha, 1 + Alpha, -2 * C, 1 - Alpha);
}

float Biquad::Process(float X) {
  const double Y = B0_ * X + B1_ * X1_ + B2_ * X2_ - A1_ * Y1_ - A2_ * Y2_;
  X2_ = X1_;
  X1_ = X;
  Y2_ = Y1_;
  Y1_ = Y;
  return float(Y);
}

// Grows Dst to fit but never shortens it; StartSeconds must not be negative, as it becomes an
// unsigned index.
void MixInto(Wave& Dst, const Wave& Src, double StartSeconds, double Gain) {
  const size_t Start = SamplesFor(StartSeconds);
  if (Dst.size() < Start + Src.size()) Dst.resize(Start + Src.size(), 0.0f);
  for (size_t I = 0; I < Src.size(); ++I) Dst[Start + I] += float(Src[I] * Gain);
}

void Normalize(Wave& W, double PeakDb) {
  float Peak = 0;
  for (float S : W) Peak = std::max(Peak, std::fabs(S));
  // Silence has no peak to scale by.
  if (Peak <= 0) return;
  const float Scale = float(std::pow(10.0, PeakDb / 20.0) / Peak);
  for (float& S : W) S *= Scale;
}

// Normalising first makes Drive act alike on quiet and loud input. Scale returns full scale to 1:
// at Drive 2, a sample of 0.5 becomes 0.76 / 0.96, about 0.79. Drive must not be zero.
void SoftClip(Wave& W, double Drive) {
  Normalize(W, 0.0);
  const double Scale = 1.0 / std::tanh(Drive);
  for (float& S : W) S = float(std::tanh(S * Drive) * Scale);
}

void LimitPeaks(Wave& W, double Ceiling) {
  const size_t Ahead = SamplesFor(0.0015);
  const double Release = 1.0 - std::exp(-1.0 / (0.02 * kRate));
  // The gain each sample allows, with the release: falls at once, recovers slowly.
  std::vector<double> Envelope(W.size());
  double Level = 1.0;
  for (size_t I = 0; I < W.size(); ++I) {
    const double Peak = std::fabs(W[I]);
    // With Ceiling 0.5, a peak of 1.0 drops Level to 0.5 at once; later samples close a small
    // share of the gap to 1.
    Level = std::min(Peak > Ceiling ? Ceiling / Peak : 1.0, Level + (1.0 - Level) * Release);
    Envelope[I] = Level;
  }
  // The smallest of the next Ahead + 1, then averaged over the last Ahead + 1: every gain
  // averaged for a peak's sample is at most what that peak allows.
  std::vector<double> Ahead1(W.size());
  for (size_t I = 0; I < W.size(); ++I) {
    const size_t End = std::min(W.size(), I + Ahead + 1);
    Ahead1[I] = *std::min_element(Envelope.begin() + long(I), Envelope.begin() + long(End));
  }
  double Sum = 0;
  for (size_t I = 0; I < W.size(); ++I) {
    // Sum holds the window's total less Ahead + 1, as if gains of 1 preceded the wave. Those ones
    // can leave the gain too high for a peak near the start, which the clamp below catches.
    Sum += Ahead1[I] - (I > Ahead ? Ahead1[I - Ahead - 1] : 1.0);
    const double Gain = std::min(1.0, (Sum + double(Ahead + 1)) / double(Ahead + 1));
    W[I] = float(std::clamp(W[I] * Gain, -Ceiling, Ceiling));
  }
}

void FadeEdges(Wave& W, double Seconds) {
  // Half the length at most, so the two fades never overlap; an empty wave skips the loop.
  const size_t N = std::min(SamplesFor(Seconds), W.size() / 2);
  for (size_t I = 0; I < N; ++I) {
    const float G = float(I) / float(N);
    W[I] *= G;
    W[W.size() - 1 - I] *= G;
  }
}

Wave Sequence(const std::vector<Note>& Notes, double Bpm, Timbre Voice, const Envelope& Env,
              double Gate, double VibratoDepth) {
  const double Beat = 60.0 / Bpm;
  Wave Out;
  double Start = 0;
  for (const Note& N : Notes) {
    const double Length = N.Beats * Beat;
    // A negative Midi is a rest: only Start moves on.
    if (N.Midi >= 0) {
      const double Hz = MidiToHz(N.Midi), Held = Length * Gate;
      // The release runs past the held part and may overlap the next note, which MixInto sums.
      Wave Tone(SamplesFor(Held + Env.Release));
      double Phase = 0;
      for (size_t I = 0; I < Tone.size(); ++I) {
        const double T = double(I) / kRate;
        // Vibrato only after the note has settled, as a player would.
        const double Vibrato =
            1 + VibratoDepth * std::min(1.0, T / 0.25) * std::sin(2 * M_PI * 5.5 * T);
        // Accumulating phase lets the vibrato bend the pitch without clicks.
        Phase += Hz * Vibrato / kRate;
        float S = 0;
        switch (Voice) {
          case Timbre::Square:
            S = Square(Phase, 0.5);
            break;
          case Timbre::Pulse:
            S = Square(Phase, 0.25);
            break;
          case Timbre::Triangle:
            S = Triangle(Phase);
            break;
        }
        Tone[I] = float(S * Env.At(T, Held));
      }
      MixInto(Out, Tone, Start);
    }
    Start += Length;
  }
  // Keeps trailing rests and gated gaps in the length.
  if (Out.size() < SamplesFor(Start)) Out.resize(SamplesFor(Start), 0.0f);
  return Out;
}

Wave Kick() {
  Wave Out(SamplesFor(0.16));
  double Phase = 0;
  for (size_t I = 0; I < Out.size(); ++I) {
    const double T = double(I) / kRate;
    // The pitch drops from 160 Hz towards 50 Hz.
    Phase += (50 + 110 * std::exp(-T * 30)) / kRate;
    Out[I] = float(std::sin(2 * M_PI * Phase) * std::exp(-T * 18));
  }
  return Out;
}

Wave Snare(uint32_t Seed) {
  Noise N(Seed);
  Biquad Tone;
  Tone.HighPass(900, 0.7);
  Wave Out(SamplesFor(0.14));
  for (size_t I = 0; I < Out.size(); ++I) {
    const double T = double(I) / kRate;
    Out[I] = float(Tone.Process(N.Next()) * std::exp(-T * 28) * 0.8 +
                   Triangle(T * 190) * std::exp(-T * 40) * 0.4);
  }
  return Out;
}

Wave Hat(uint32_t Seed) {
  Noise N(Seed);
  Biquad Bright;
  Bright.HighPass(6500, 0.7);
  Wave Out(SamplesFor(0.04));
  for (size_t I = 0; I < Out.size(); ++I)
    Out[I] = float(Bright.Process(N.Next()) * std::exp(-double(I) / kRate * 90));
  return Out;
}

}  // namespace mediagen
