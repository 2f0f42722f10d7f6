// The system's sound device in the browser: Web Audio, whose worklet plays the blocks the
// page pulls from the mix (wv_audio_mix) a few milliseconds ahead of it. The page starts
// Web Audio at the player's first click or key; until then the mix runs silently on the
// game's clock.
#include <emscripten.h>

#include <vector>

#include "backends/web/WebBackend.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/Bass.h"
#include "platform/audio/Mixer.h"

namespace platform {
namespace {

std::vector<int16_t> Pulled;  // the last block handed to the page
double LastPullMs = -1e9;
double LastClockMs = -1;
double FrameDebt = 0;
bool Held = false;
// The page pulls at least every 2048 frames (46 ms): a longer silence means nobody pulls.
constexpr double kPullGapMs = 200;

// clang-format off
// NOLINTNEXTLINE: the body is JavaScript
EM_JS(int, wv_has_web_audio, (), {
  return (typeof AudioContext !== 'undefined' || typeof webkitAudioContext !== 'undefined') ? 1 : 0;
});
// clang-format on

bool DeviceOpen() {
  return audio::OpenedOutput() == audio::TOutputKind::Device;
}

}  // namespace

namespace backend {

int OpenAudioDevice() {
  return wv_has_web_audio() != 0 ? BASS_OK : BASS_ERROR_DEVICE;
}

// The page starts and stops Web Audio itself.
void StartAudioDevice() {}
void CloseAudioDevice() {}

// While the page is hidden the mixer stands still: no sound moves on, and none of the time
// away is played when it comes back.
void HoldAudioDevice(bool Hold) {
  Held = Hold;
  LastClockMs = -1;
  FrameDebt = 0;
}

}  // namespace backend

namespace web {

void KeepSoundTime(double NowMs) {
  using namespace audio;
  const double Last = LastClockMs;
  LastClockMs = NowMs;
  if (Held || !DeviceOpen() || Last < 0 || NowMs - LastPullMs < kPullGapMs) return;
  FrameDebt += (NowMs - Last) * kSampleRate / 1000.0;
  // A tab that slept long plays nothing of what it missed.
  if (FrameDebt > kSampleRate) FrameDebt = kSampleRate;
  const auto Frames = size_t(FrameDebt);
  FrameDebt -= double(Frames);
  if (Frames == 0) return;
  Pulled.resize(Frames * kChannels);
  TheMixer().Mix(Pulled.data(), Frames);
}

}  // namespace web
}  // namespace platform

// The page's audio callback: the next Frames stereo frames, interleaved.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* wv_audio_mix(int Frames) {
  using namespace platform;
  Pulled.assign(size_t(Frames > 0 ? Frames : 0) * audio::kChannels, 0);
  // The page suspends Web Audio when it is hidden; a block asked for meanwhile stays silent.
  if (DeviceOpen() && !Held && Frames > 0) {
    audio::TheMixer().Mix(Pulled.data(), size_t(Frames));
    LastPullMs = emscripten_get_now();
  }
  return Pulled.data();
}
