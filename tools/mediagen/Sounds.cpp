// The game's sound effects and tunes, each mastered to its group's loudness in the plan
// (LoudnessPlan.h). All melodies are our own.
#include <cmath>

#include "Loudness.h"
#include "LoudnessPlan.h"
#include "Mp3.h"
#include "Sounds.h"
#include "Synth.h"
#include "game/uGameDEF.h"

namespace mediagen {
namespace {

// Runs Fill(T) for every sample of a sound Seconds long.
template <class FillFn>
Wave Render(double Seconds, FillFn Fill) {
  Wave Out(SamplesFor(Seconds));
  for (size_t I = 0; I < Out.size(); ++I) Out[I] = float(Fill(double(I) / kRate));
  return Out;
}

double Lufs(const Wave& W) {
  return loudness::IntegratedLoudness(W.data(), W.size(), 1, kRate);
}

double TruePeakDb(const Wave& W) {
  return loudness::TruePeakDb(W.data(), W.size(), 1);
}

double SamplePeakDb(const Wave& W) {
  float Peak = 0;
  for (float S : W) Peak = std::max(Peak, std::fabs(S));
  return 20.0 * std::log10(double(Peak));
}

void ApplyGainDb(Wave& W, double Db) {
  const float Gain = float(std::pow(10.0, Db / 20.0));
  for (float& S : W) S *= Gain;
}

// Brings a sound to its group's loudness with its true peak under the generator's ceiling:
// where the loudness asks for more than the peaks allow, the peaks are limited and the
// sound raised again, until both hold. Drive above zero first saturates it a little, for
// effects that should sound dense.
Wave Master(Wave W, TGroup Group, double Drive = 0.0) {
  if (Drive > 0) SoftClip(W, Drive);
  FadeEdges(W);
  const double Target = TargetLufs(Group);
  for (int Pass = 0; Pass < 16; ++Pass) {
    ApplyGainDb(W, Target - Lufs(W));
    const double Peak = TruePeakDb(W);
    if (Peak <= kGeneratorTruePeakDbtp) break;
    // Limit the samples as far under the ceiling as the true peak stands over them.
    const double Between = Peak - SamplePeakDb(W);
    LimitPeaks(W, std::pow(10.0, (kGeneratorTruePeakDbtp - Between - 0.05) / 20.0));
  }
  ApplyGainDb(W, std::min(0.0, kGeneratorTruePeakDbtp - TruePeakDb(W)));
  // The encoder moves loudness and peaks a little (its low-pass, its rounding): correct
  // the sound by what its own MP3, decoded, measures. A change of gain moves both by as
  // much, so one correction is enough.
  const Wave Heard = ThroughMp3(W);
  ApplyGainDb(W, std::min(Target - Lufs(Heard), kTruePeakCeilingDbtp - 1.0 - TruePeakDb(Heard)));
  return W;
}

// ---- effects ----

// A shotgun's blast: a crack, a burst of noise whose brightness falls fast, and a low
// thump under it; the body rings for a while, so that it sounds big at a moderate peak.
Wave Shot() {
  Noise N(17);
  Biquad Body;
  double Phase = 0;
  return Render(0.4, [&](double T) {
    Body.LowPass(500 + 6500 * std::exp(-T * 20), 0.8);
    const double Blast = Body.Process(N.Next()) * std::exp(-T * 8);
    Phase += (45 + 90 * std::exp(-T * 25)) / kRate;
    const double Thump = std::sin(2 * M_PI * Phase) * std::exp(-T * 8);
    const double Crack = T < 0.004 ? N.Next() : 0.0;
    return Blast * 0.9 + Thump * 0.8 + Crack * 0.5;
  });
}

// A nasal "quack": a buzzing saw whose pitch falls, through two narrow formants.
Wave Quack(double Seconds, double Hz) {
  Biquad Low, High;
  Low.BandPass(950, 5);
  High.BandPass(1750, 6);
  double Phase = 0;
  return Render(Seconds, [&](double T) {
    const double U = T / Seconds;
    Phase += Hz * (1.1 - 0.3 * U) / kRate;
    const double Source = Saw(Phase);
    const double Voice = Low.Process(float(Source)) * 1.2 + High.Process(float(Source)) * 0.8;
    const double Env = std::min(1.0, T / 0.012) * (U < 0.6 ? 1.0 : (1.0 - U) / 0.4);
    return Voice * Env;
  });
}

Wave WingBeat(uint32_t Seed) {
  Noise N(Seed);
  Biquad Air;
  return Render(0.09, [&](double T) {
    Air.BandPass(500 + 1200 * T / 0.09, 1.2);
    return Air.Process(N.Next()) * std::sin(M_PI * T / 0.09);
  });
}

Wave DuckFlies() {
  Wave Out;
  for (int I = 0; I < 4; ++I) MixInto(Out, WingBeat(30 + I), I * 0.12, 1.6);
  MixInto(Out, Quack(0.2, 330), 0.48, 1.0);
  MixInto(Out, Quack(0.16, 300), 0.7, 0.8);
  return Out;
}

Wave DuckFalls() {
  double Phase = 0;
  return Render(0.95, [&](double T) {
    const double Hz =
        1700 * std::pow(300.0 / 1700.0, T / 0.95) * (1 + 0.015 * std::sin(2 * M_PI * 9 * T));
    Phase += Hz / kRate;
    const double Env = std::min(1.0, T / 0.03) * (T < 0.75 ? 1.0 : (0.95 - T) / 0.2);
    return (std::sin(2 * M_PI * Phase) * 0.8 + Triangle(Phase) * 0.2) * Env;
  });
}

Wave DuckLands() {
  Noise N(23);
  Biquad Dull;
  Dull.LowPass(400, 0.7);
  double Phase = 0;
  return Render(0.3, [&](double T) {
    Phase += (40 + 60 * std::exp(-T * 30)) / kRate;
    return std::sin(2 * M_PI * Phase) * std::exp(-T * 16) +
           Dull.Process(N.Next()) * std::exp(-T * 40) * 1.5;
  });
}

Wave DogJumps() {
  Noise N(41);
  Biquad Whoosh;
  double Phase = 0;
  return Render(0.95, [&](double T) {
    // A spring's boing: the pitch climbs with a wobble that settles as it rises.
    const double Hz =
        180 * std::pow(5.0, T / 0.7) * (1 + 0.12 * std::exp(-T * 3) * std::sin(2 * M_PI * 14 * T));
    Phase += std::min(Hz, 1200.0) / kRate;
    Whoosh.BandPass(400 + 3000 * T, 1.5);
    const double Env = std::min(1.0, T / 0.02) * (T < 0.7 ? 1.0 : std::max(0.0, (0.95 - T) / 0.25));
    return (Square(Phase, 0.5) * 0.35 +
            Whoosh.Process(N.Next()) * 0.9 * std::sin(M_PI * T / 0.95)) *
           Env;
  });
}

// One "he" of the laugh: a breathy onset, then a voiced vowel whose pitch wobbles.
Wave LaughSyllable(double Hz, uint32_t Seed) {
  Noise N(Seed);
  Biquad F1, F2, F3;
  F1.BandPass(560, 4);
  F2.BandPass(1850, 6);
  F3.BandPass(2600, 7);
  double Phase = 0;
  constexpr double kLength = 0.15;
  return Render(kLength, [&](double T) {
    Phase += Hz * (1.0 + 0.08 * std::sin(2 * M_PI * 11 * T) - 0.6 * T) / kRate;
    const double Voiced = T > 0.025 ? Saw(Phase) : 0.0;
    const double Breath = N.Next() * (T < 0.035 ? 0.5 : 0.08);
    const float Source = float(Voiced + Breath);
    const double Vowel =
        F1.Process(Source) * 1.3 + F2.Process(Source) * 0.9 + F3.Process(Source) * 0.4;
    const double Env = std::min(1.0, T / 0.01) * std::max(0.0, 1.0 - std::pow(T / kLength, 3));
    return Vowel * Env;
  });
}

Wave DogLaughs() {
  // Rising giggle, then a longer falling "hehehe" that mocks the player.
  const double Pitches[] = {380, 420, 460, 430, 400, 440, 400, 360, 330};
  Wave Out;
  double At = 0;
  for (size_t I = 0; I < std::size(Pitches); ++I) {
    MixInto(Out, LaughSyllable(Pitches[I], 60 + uint32_t(I)), At);
    At += I == 2 ? 0.28 : 0.18;
  }
  Out.resize(SamplesFor(1.9), 0.0f);
  return Out;
}

// ---- tunes ----

const Envelope kLead{0.005, 0.08, 0.6, 0.06};
const Envelope kBass{0.004, 0.1, 0.8, 0.04};
const Envelope kChime{0.003, 0.25, 0.35, 0.3};

Wave DogWalks() {
  constexpr double kBpm = 144;
  const std::vector<Note> Melody = {{72, .5}, {69, .5}, {72, .5}, {77, .5}, {76, .5}, {74, .5},
                                    {72, 1},  {70, .5}, {69, .5}, {67, .5}, {69, .5}, {70, .5},
                                    {72, .5}, {74, 1},  {74, .5}, {76, .5}, {77, .5}, {72, .5},
                                    {69, .5}, {70, .5}, {77, 1}};
  const std::vector<Note> Bass = {{41, 1}, {48, 1}, {41, 1}, {48, 1}, {46, 1}, {53, 1},
                                  {48, 1}, {55, 1}, {41, 1}, {48, 1}, {36, 1}, {41, 1}};
  Wave Out = Sequence(Melody, kBpm, Timbre::Pulse, kLead, 0.7);
  MixInto(Out, Sequence(Bass, kBpm, Timbre::Triangle, kBass, 0.6), 0, 0.9);
  for (int Step = 0; Step < 24; ++Step)
    MixInto(Out, Hat(uint32_t(200 + Step)), Step * 30.0 / kBpm, 0.25);
  Out.resize(SamplesFor(12 * 60.0 / kBpm + 0.1), 0.0f);
  return Out;
}

Wave DogShowsCatch() {
  constexpr double kBpm = 160;
  const std::vector<Note> Fanfare = {{67, .5}, {72, .5}, {76, .5}, {79, .5}, {76, .5}, {79, 2.5}};
  const std::vector<Note> Harmony = {{-1, 2.5}, {76, 2.5}};
  const std::vector<Note> Bass = {{48, 1}, {43, 1}, {48, .5}, {36, 2.5}};
  Wave Out = Sequence(Fanfare, kBpm, Timbre::Square, kChime, 0.9, 0.01);
  MixInto(Out, Sequence(Harmony, kBpm, Timbre::Pulse, kChime, 0.9), 0, 0.6);
  MixInto(Out, Sequence(Bass, kBpm, Timbre::Triangle, kBass, 0.8), 0, 1.0);
  return Out;
}

Wave GameOver() {
  constexpr double kBpm = 84;
  const std::vector<Note> Melody = {{76, 1},  {74, .5}, {72, .5}, {71, 1},
                                    {69, .5}, {68, .5}, {69, 2}};
  const std::vector<Note> Bass = {{45, 2}, {40, 2}, {45, 2}};
  Wave Out = Sequence(Melody, kBpm, Timbre::Square, {0.01, 0.2, 0.55, 0.25}, 0.92, 0.012);
  MixInto(Out, Sequence(Bass, kBpm, Timbre::Triangle, kBass, 0.95), 0, 1.0);
  return Out;
}

// ---- the menu tune ----

// A chord of the menu tune: its bass note and quality, for Beats beats.
struct Chord {
  int Root;  // MIDI, in the bass register
  bool Minor;
  double Beats = 4;
};

// One part of the tune's form: its chords, its melody (as long as the chords), and how
// the band plays it.
struct Section {
  std::vector<Chord> Chords;
  std::vector<Note> Lead;
  bool Harmony = false;    // a second voice a third under the melody
  bool Breakdown = false;  // lighter drums and a softer lead
  bool Fill = true;        // a snare fill closes the section
};

constexpr double kIntroBpm = 120;

// The G major scale, as pitch classes in order: a third below a note is two steps down.
int ThirdBelow(int Midi) {
  static constexpr int kScale[] = {7, 9, 11, 0, 2, 4, 6};
  for (int I = 0; I < 7; ++I)
    if (kScale[I] == Midi % 12) {
      const int Below = kScale[(I + 5) % 7];
      return Midi - ((Midi % 12 - Below + 12) % 12);
    }
  return Midi - 4;  // not in the scale: a major third
}

std::vector<Note> Harmonised(const std::vector<Note>& Lead) {
  std::vector<Note> Out;
  Out.reserve(Lead.size());
  for (const Note& N : Lead)
    Out.push_back({N.Midi < 0 ? N.Midi : double(ThirdBelow(int(N.Midi))), N.Beats});
  return Out;
}

// Plays one section from Start seconds into Out: lead, bass, broken chords and drums.
void PlaySection(Wave& Out, const Section& S, double Start) {
  const double Beat = 60.0 / kIntroBpm;
  const Envelope Soft{0.02, 0.2, 0.6, 0.2};
  MixInto(Out,
          Sequence(S.Lead, kIntroBpm, S.Breakdown ? Timbre::Pulse : Timbre::Square,
                   S.Breakdown ? Soft : kLead, 0.85, 0.008),
          Start, S.Breakdown ? 0.75 : 0.85);
  if (S.Harmony)
    MixInto(Out, Sequence(Harmonised(S.Lead), kIntroBpm, Timbre::Pulse, kLead, 0.8), Start, 0.35);
  std::vector<Note> Bass, Arp;
  double Beats = 0;
  for (const Chord& C : S.Chords) {
    for (int B = 0; B < int(C.Beats); ++B)
      Bass.push_back({double(B % 2 ? C.Root + 12 : C.Root), 1});
    for (int Step = 0; Step < int(C.Beats * 2); ++Step) {
      static constexpr int kMajor[4] = {0, 4, 7, 12}, kMinor[4] = {0, 3, 7, 12};
      Arp.push_back({double(C.Root + 24 + (C.Minor ? kMinor : kMajor)[Step % 4]), .5});
    }
    Beats += C.Beats;
  }
  MixInto(Out, Sequence(Bass, kIntroBpm, Timbre::Triangle, kBass, 0.8), Start, 1.1);
  MixInto(Out, Sequence(Arp, kIntroBpm, Timbre::Pulse, {0.002, 0.06, 0.2, 0.03}, 0.6), Start,
          S.Breakdown ? 0.35 : 0.25);
  const int Count = int(Beats);
  for (int B = 0; B < Count; ++B) {
    const double At = Start + B * Beat;
    const bool Filling = S.Fill && B >= Count - 2;
    if (B % 2 == 0 && !(S.Breakdown && B % 4 == 2)) MixInto(Out, Kick(), At, 0.7);
    if (Filling) {
      for (int Half = 0; Half < 2; ++Half)
        MixInto(Out, Snare(uint32_t(900 + B * 2 + Half)), At + Half * Beat / 2, 0.3);
    } else if (B % 4 == 2 && !S.Breakdown) {
      MixInto(Out, Snare(uint32_t(500 + B)), At, 0.35);
    }
    MixInto(Out, Hat(uint32_t(700 + B)), At + Beat / 2, S.Breakdown ? 0.12 : 0.18);
  }
}

// The theme: twelve bars in G, a phrase, its answer, and a cadence home.
Section Theme(bool Harmony) {
  return {{{43, false},
           {40, true},
           {36, false},
           {38, false},
           {43, false},
           {40, true},
           {36, false, 2},
           {38, false, 2},
           {43, false},
           {36, false},
           {38, false},
           {43, false},
           {43, false}},
          {{71, .5}, {74, .5},  {79, 1},   {78, .5}, {76, .5}, {74, 1},  {76, .5},  {74, .5},
           {71, 1},  {67, .5},  {69, .5},  {71, 1},  {72, .5}, {76, .5}, {79, 1},   {81, .5},
           {79, .5}, {76, 1},   {74, 1.5}, {72, .5}, {69, 1},  {66, 1},  {71, .5},  {74, .5},
           {79, 1},  {78, .5},  {76, .5},  {74, 1},  {76, .5}, {79, .5}, {83, 1},   {81, .5},
           {79, .5}, {76, 1},   {76, .5},  {74, .5}, {72, .5}, {76, .5}, {74, .5},  {72, .5},
           {69, .5}, {66, .5},  {67, 2},   {71, .5}, {74, .5}, {79, 1},  {76, 1},   {72, .5},
           {76, .5}, {79, 1.5}, {76, .5},  {78, 1},  {74, .5}, {78, .5}, {81, 1.5}, {78, .5},
           {79, .5}, {74, .5},  {71, .5},  {74, .5}, {79, 1},  {83, 1},  {79, 3},   {-1, 1}},
          Harmony};
}

// The bridge, in E minor, climbing back to the theme through D.
Section Bridge(bool Harmony) {
  return {{{40, true},
           {36, false},
           {43, false},
           {38, false},
           {40, true},
           {36, false},
           {45, true},
           {38, false}},
          {{71, 1},  {74, .5}, {76, .5}, {79, 1}, {78, 1},   {76, 1.5}, {74, .5}, {72, 1}, {71, 1},
           {74, .5}, {71, .5}, {67, 1},  {71, 1}, {74, 1},   {78, 2},   {76, 1},  {74, 1}, {71, 1},
           {74, .5}, {76, .5}, {79, 1},  {83, 1}, {81, 1.5}, {79, .5},  {76, 1},  {72, 1}, {72, 1},
           {76, 1},  {74, 1},  {72, 1},  {71, 1}, {69, 1},   {66, 2}},
          Harmony};
}

// A quieter interlude: long notes over lighter drums.
Section Interlude() {
  return {{{36, false},
           {38, false},
           {47, true},
           {40, true},
           {36, false},
           {38, false},
           {43, false},
           {38, false}},
          {{76, 2},
           {79, 2},
           {78, 3},
           {74, 1},
           {74, 2},
           {78, 2},
           {79, 4},
           {76, 2},
           {72, 2},
           {74, 2},
           {78, 2},
           {79, 3},
           {74, 1},
           {78, 2},
           {81, 2}},
          false,
          true};
}

// The close: C and D lead home to a G that rings out, with one last beat of the drums.
void PlayEnding(Wave& Out, double Start) {
  const double Beat = 60.0 / kIntroBpm;
  Section Cadence{
      {{36, false}, {38, false}}, {{76, 1}, {79, 1}, {84, 2}, {83, 1}, {81, 1}, {78, 2}}, true};
  PlaySection(Out, Cadence, Start);
  const double Home = Start + 8 * Beat;
  const Envelope Ring{0.004, 0.4, 0.5, 1.2};
  for (int Midi : {67, 71, 74, 79})
    MixInto(Out, Sequence({{double(Midi), 4}}, kIntroBpm, Timbre::Square, Ring, 0.75, 0.008), Home,
            Midi == 79 ? 0.6 : 0.25);
  MixInto(Out, Sequence({{31, 4}}, kIntroBpm, Timbre::Triangle, Ring, 0.75), Home, 1.1);
  MixInto(Out, Kick(), Home, 0.8);
  MixInto(Out, Snare(999), Home, 0.3);
  Out.resize(SamplesFor(Home + 4 * Beat + 1.0), 0.0f);
}

// The menu tune in G, about two and a half minutes: a rhythm-only intro, the theme, the
// theme harmonised, the bridge, the theme, an interlude, the bridge harmonised, the theme
// once more, and a cadence that ends on the tonic.
Wave Intro() {
  const double Bar = 4 * 60.0 / kIntroBpm;
  Section Opening = Theme(false);
  Opening.Chords = {{43, false}, {43, false}};
  Opening.Lead = {{-1, 8}};
  const std::vector<Section> Form = {Opening,      Theme(false), Theme(true),  Bridge(false),
                                     Theme(false), Interlude(),  Bridge(true), Theme(true)};
  Wave Out;
  double At = 0;
  for (const Section& S : Form) {
    PlaySection(Out, S, At);
    double Beats = 0;
    for (const Chord& C : S.Chords) Beats += C.Beats;
    At += Beats / 4 * Bar;
  }
  PlayEnding(Out, At);
  return Out;
}

// A sound's file name in SND, as the game's catalogue gives it.
std::string File(const char* CataloguePath) {
  return std::string(wv::media::NameInFolder(CataloguePath));
}

}  // namespace

std::vector<Sound> MakeSounds() {
  return {{File(wv::media::ShotSound), Master(Shot(), TGroup::Shot, 4.0)},
          {File(wv::media::WingBeatSound), Master(DuckFlies(), TGroup::DuckFlight, 2.0)},
          {File(wv::media::FallSound), Master(DuckFalls(), TGroup::DuckFlight, 1.0)},
          {File(wv::media::LandingSound), Master(DuckLands(), TGroup::Landing, 2.0)},
          {File(wv::media::DogWalkSound), Master(DogWalks(), TGroup::Dog)},
          {File(wv::media::DogJumpSound), Master(DogJumps(), TGroup::Dog, 1.5)},
          {File(wv::media::DogPickUpSound), Master(DogShowsCatch(), TGroup::Dog)},
          {File(wv::media::DogLaughSound), Master(DogLaughs(), TGroup::Dog, 2.0)},
          {File(wv::media::IntroMusic), Master(Intro(), TGroup::Music)},
          {File(wv::media::GameOverMusic), Master(GameOver(), TGroup::Music)}};
}

}  // namespace mediagen
