// Where the mixer's output goes in the browser: Web Audio, whose script processor on
// the page's one thread pulls the mix (wv_audio_mix), or, in tests, nowhere but a
// buffer the caller pulls from as its clock advances. The page starts Web Audio at the
// player's first click or key; until then the mix runs silently on the game's clock.
#include <emscripten.h>

#include <optional>

#include "platform/AudioOutput.h"
#include "platform/Bass.h"
#include "platform/Files.h"
#include "platform/Mixer.h"
#include "platform/WebBackend.h"

namespace platform::audio {
namespace {

TOutputKind Selected = TOutputKind::Sdl;  // the system's device: here, Web Audio
std::optional<TOutputKind> Opened;
std::vector<int16_t> Pulled;  // the last block handed to the page
double LastPullMs = -1e9;
double LastClockMs = -1;
double FrameDebt = 0;
// The page pulls every 2048 frames (46 ms): a longer silence means nobody pulls.
constexpr double kPullGapMs = 200;

// NOLINTNEXTLINE: the body is JavaScript
EM_JS(int, wv_has_web_audio, (), {
  return (typeof AudioContext !== 'undefined' || typeof webkitAudioContext !== 'undefined') ? 1 : 0;
});

}  // namespace

void SelectOutput(TOutputKind Kind) { Selected = Kind; }

int OpenOutput() {
  if (Opened) return BASS_ERROR_ALREADY;
  if (Selected == TOutputKind::Unavailable) return BASS_ERROR_DEVICE;
  if (Selected == TOutputKind::Sdl && wv_has_web_audio() == 0) return BASS_ERROR_DEVICE;
  Opened = Selected;
  return BASS_OK;
}

void StartOutput() {}

void CloseOutput() { Opened.reset(); }

bool OutputIsOpen() { return Opened.has_value(); }

void RenderManual(size_t Frames, std::vector<int16_t>* Out) {
  if (Opened != TOutputKind::Manual || Frames == 0) return;
  std::vector<int16_t> Mixed(Frames * kChannels);
  TheMixer().Mix(Mixed.data(), Frames);
  if (Out) Out->insert(Out->end(), Mixed.begin(), Mixed.end());
}

size_t OpenStreamCount() {
  TheMixer().ReapFinished();
  return TheMixer().StreamCount();
}


}  // namespace platform::audio

namespace platform::web {

void KeepSoundTime(double NowMs) {
  using namespace audio;
  const double Last = LastClockMs;
  LastClockMs = NowMs;
  if (Opened != TOutputKind::Sdl || Last < 0 || NowMs - LastPullMs < kPullGapMs) return;
  FrameDebt += (NowMs - Last) * kSampleRate / 1000.0;
  // A tab that slept long plays nothing of what it missed.
  if (FrameDebt > kSampleRate) FrameDebt = kSampleRate;
  const auto Frames = size_t(FrameDebt);
  FrameDebt -= double(Frames);
  if (Frames == 0) return;
  Pulled.resize(Frames * kChannels);
  TheMixer().Mix(Pulled.data(), Frames);
}

}  // namespace platform::web

// The page's audio callback: the next Frames stereo frames, interleaved.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* wv_audio_mix(int Frames) {
  using namespace platform::audio;
  Pulled.assign(size_t(Frames > 0 ? Frames : 0) * kChannels, 0);
  if (Opened == TOutputKind::Sdl && Frames > 0) {
    TheMixer().Mix(Pulled.data(), size_t(Frames));
    LastPullMs = emscripten_get_now();
  }
  return Pulled.data();
}
