// The system's sound card through SDL: its audio thread pulls the mix.
#include <SDL.h>

#include "backends/desktop/SdlAudioDevice.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/Bass.h"
#include "platform/audio/Mixer.h"

namespace platform::backend {
namespace {

SDL_AudioDeviceID Device = 0;
bool Started = false;
bool Held = false;

void ApplyPause() {
  SDL_PauseAudioDevice(Device, Started && !Held ? 0 : 1);
}

void FillFromMixer(void* /*UserData*/, Uint8* Stream, int Bytes) {
  const size_t Frames = static_cast<size_t>(Bytes) / (sizeof(int16_t) * audio::kChannels);
  audio::TheMixer().Mix(reinterpret_cast<int16_t*>(Stream), Frames);
}

}  // namespace

int OpenAudioDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return BASS_ERROR_DEVICE;
  SDL_AudioSpec Wanted{};
  Wanted.freq = audio::kSampleRate;
  Wanted.format = AUDIO_S16SYS;
  Wanted.channels = audio::kChannels;
  Wanted.samples = Uint16(audio::kDeviceBufferFrames);
  Wanted.callback = &FillFromMixer;
  // No changes allowed: SDL converts if the card wants another format.
  Device = SDL_OpenAudioDevice(nullptr, 0, &Wanted, nullptr, 0);
  if (Device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return BASS_ERROR_DEVICE;
  }
  return BASS_OK;
}

void StartAudioDevice() {
  Started = true;
  ApplyPause();
}

void CloseAudioDevice() {
  // Waits for a running callback to return: the mixer is not read afterwards.
  SDL_CloseAudioDevice(Device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  Device = 0;
  Started = false;
}

}  // namespace platform::backend

namespace platform::desktop {

void HoldSound(bool Hold) {
  backend::Held = Hold;
  if (backend::Device != 0) backend::ApplyPause();
}

}  // namespace platform::desktop
