// The sound card seam on Windows: the shared-mode audio client, or waveOut where the client
// cannot be opened, so that a machine without one still plays.
#include "platform/audio/AudioOutput.h"
#include "platform/audio/Bass.h"

#include "backends/windows/WinSoundCard.h"

namespace platform::windows {

WAVEFORMATEX MixerFormat() {
  WAVEFORMATEX Format{};
  Format.wFormatTag = WAVE_FORMAT_PCM;
  Format.nChannels = WORD(audio::kChannels);
  Format.nSamplesPerSec = DWORD(audio::kSampleRate);
  Format.wBitsPerSample = 16;
  Format.nBlockAlign = WORD(Format.nChannels * Format.wBitsPerSample / 8);
  Format.nAvgBytesPerSec = Format.nSamplesPerSec * Format.nBlockAlign;
  return Format;
}

}  // namespace platform::windows

namespace platform::backend {
namespace {

std::unique_ptr<windows::TSoundCard> Card;

}  // namespace

int OpenAudioDevice() {
  Card = windows::OpenAudioClient();
  if (!Card) Card = windows::OpenWaveOut();
  return Card ? BASS_OK : BASS_ERROR_DEVICE;
}

void StartAudioDevice() {
  if (Card) Card->Start();
}

void HoldAudioDevice(bool Hold) {
  if (Card) Card->Hold(Hold);
}

void CloseAudioDevice() {
  Card.reset();
}

}  // namespace platform::backend
