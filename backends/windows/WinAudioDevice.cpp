// The sound card seam on Windows: the shared-mode audio client, or waveOut where the client
// cannot be opened, so that a machine without one still plays.
#include "platform/audio/AudioOutput.h"
#include "platform/audio/Bass.h"

#include "backends/windows/WinSoundCard.h"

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
