// A tiny synthesiser: oscillators, noise, envelopes, biquad filters and a note sequencer.
// Everything is plain arithmetic on mono float samples at 44100 Hz, so output is repeatable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mediagen {

using Wave = std::vector<float>;

constexpr double kRate = 44100.0;

size_t SamplesFor(double Seconds);
double MidiToHz(double Note);

// Oscillators over a phase in cycles (any real; only the fraction matters).
float Square(double Phase, double Duty = 0.5);
float Triangle(double Phase);
float Saw(double Phase);

// White noise from a fixed seed.
class Noise {
 public:
  explicit Noise(uint32_t Seed) : S_(Seed ? Seed : 1u) {}
  float Next();

 private:
  uint32_t S_;
};

// Attack-decay-sustain-release; the gate closes at Gate seconds, then the release runs.
struct Envelope {
  double Attack = 0.005, Decay = 0.05, Sustain = 0.7, Release = 0.05;
  double At(double T, double Gate) const;
};

// RBJ biquad; retune as often as needed, the state carries over.
class Biquad {
 public:
  void LowPass(double Hz, double Q);
  void HighPass(double Hz, double Q);
  void BandPass(double Hz, double Q);
  float Process(float X);

 private:
  void Set(double B0, double B1, double B2, double A0, double A1, double A2);
  double B0_ = 1, B1_ = 0, B2_ = 0, A1_ = 0, A2_ = 0;
  double X1_ = 0, X2_ = 0, Y1_ = 0, Y2_ = 0;
};

// Adds Src * Gain into Dst from StartSeconds on, growing Dst when needed.
void MixInto(Wave& Dst, const Wave& Src, double StartSeconds, double Gain = 1.0);
// Scales the wave so that its peak sits at PeakDb (below 0 dBFS).
void Normalize(Wave& W, double PeakDb);
// Saturates gently (tanh with the given drive) to raise loudness without clipping.
void SoftClip(Wave& W, double Drive);
// Holds every sample within +-Ceiling (linear) with a gain that slides down over 1.5 ms
// before each peak and recovers over about 20 ms: a transparent limiter, looking ahead.
void LimitPeaks(Wave& W, double Ceiling);
// Short fades at both ends so that no sound starts or stops with a click.
void FadeEdges(Wave& W, double Seconds = 0.004);

enum class Timbre { Square, Pulse, Triangle };

struct Note {
  double Midi;  // below zero: a rest
  double Beats;
};

// Plays Notes one after another at Bpm; each note sounds for Gate of its length.
Wave Sequence(const std::vector<Note>& Notes, double Bpm, Timbre Voice, const Envelope& Env,
              double Gate = 0.85, double VibratoDepth = 0.0);

// Drum hits of the chiptune kit.
Wave Kick();
Wave Snare(uint32_t Seed);
Wave Hat(uint32_t Seed);

}  // namespace mediagen
