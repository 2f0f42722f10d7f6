/*
 * Opens, starts and closes the one output that pulls sound from the mixer. SelectOutput only notes
 * the wanted kind; OpenOutput records it in Opened once it succeeds, and StartOutput, CloseOutput
 * and RenderManual go by Opened, so a new selection counts from the next opening. SDL pulls
 * through its callback, the manual kind through RenderManual.
 */
#include "platform/AudioOutput.h"

#include <SDL.h>

#include "platform/Bass.h"
#include "platform/Files.h"
#include "platform/Mixer.h"

namespace platform::audio {
namespace {

TOutputKind Selected = TOutputKind::Sdl;
std::optional<TOutputKind> Opened;
SDL_AudioDeviceID Device = 0;

void FillFromMixer(void* /*UserData*/, Uint8* Stream, int Bytes) {
  // Two channels of 16 bits make 4 bytes a frame, so 4096 bytes ask for 1024 frames.
  const size_t Frames = static_cast<size_t>(Bytes) / (sizeof(int16_t) * kChannels);
  TheMixer().Mix(reinterpret_cast<int16_t*>(Stream), Frames);
}

int OpenSdlDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return BASS_ERROR_DEVICE;
  SDL_AudioSpec Wanted{};
  Wanted.freq = kSampleRate;
  Wanted.format = AUDIO_S16SYS;
  Wanted.channels = kChannels;
  Wanted.samples = Uint16(kDeviceBufferFrames);
  Wanted.callback = &FillFromMixer;
  // No changes allowed: SDL converts if the card wants another format.
  Device = SDL_OpenAudioDevice(nullptr, 0, &Wanted, nullptr, 0);
  if (Device == 0) {
    // Undone here because Opened stays empty after a failure, and CloseOutput would then skip it.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return BASS_ERROR_DEVICE;
  }
  return BASS_OK;
}

}  // namespace

void SelectOutput(TOutputKind Kind) {
  Selected = Kind;
}

int OpenOutput() {
  if (Opened) return BASS_ERROR_ALREADY;
  TheMixer().ResetOutput();
  switch (Selected) {
    case TOutputKind::Unavailable:
      return BASS_ERROR_DEVICE;
    case TOutputKind::Manual:
      break;
    case TOutputKind::Sdl:
      if (const int Error = OpenSdlDevice(); Error != BASS_OK) return Error;
      break;
  }
  Opened = Selected;
  return BASS_OK;
}

void StartOutput() {
  // SDL opens a device paused; 0 lets the callback run.
  if (Opened == TOutputKind::Sdl) SDL_PauseAudioDevice(Device, 0);
}

void CloseOutput() {
  if (Opened == TOutputKind::Sdl) {
    // Waits for a running callback to return: the mixer is not read afterwards.
    SDL_CloseAudioDevice(Device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    Device = 0;
  }
  Opened.reset();
}

bool OutputIsOpen() {
  return Opened.has_value();
}

void RenderManual(size_t Frames, std::vector<int16_t>* Out) {
  if (Opened != TOutputKind::Manual || Frames == 0) return;
  TheMixer().DecodeAhead(Frames);
  std::vector<int16_t> Mixed(Frames * kChannels);
  // Mixes even when Out is null, so that the streams still advance with the time.
  TheMixer().Mix(Mixed.data(), Frames);
  if (Out) Out->insert(Out->end(), Mixed.begin(), Mixed.end());
}

size_t OutputDelayFrames() {
  return TLimiter::kLookAheadFrames;
}

size_t OpenStreamCount() {
  TheMixer().ReapFinished();
  return TheMixer().StreamCount();
}


}  // namespace platform::audio

