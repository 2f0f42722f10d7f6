// The two ways the Windows backend reaches the sound card, behind the audio device seam
// (WinAudioDevice.cpp): the shared-mode audio client, and waveOut where the client cannot be
// opened (no audio endpoint, a system older than the client). Each pulls
// audio::TheMixer().Mix on a feeder thread of its own.
#pragma once
#include <memory>

#include "backends/windows/WinWindow.h"

#include <mmreg.h>

namespace platform::windows {

class TSoundCard {
 public:
  TSoundCard() = default;
  // Ends the feeder before the device: the mixer is not read once it is gone.
  virtual ~TSoundCard() = default;
  TSoundCard(const TSoundCard&) = delete;
  TSoundCard& operator=(const TSoundCard&) = delete;

  // Lets the feeder pull the mix.
  virtual void Start() = 0;
  // Stops the card (true), every sound standing where it was, or lets it go on (false); a
  // card held before it starts starts stopped.
  virtual void Hold(bool Hold) = 0;
};

// What the mixer writes: 16-bit PCM at its rate and channels.
WAVEFORMATEX MixerFormat();

// The card, or nullptr when it cannot be opened.
std::unique_ptr<TSoundCard> OpenAudioClient();
std::unique_ptr<TSoundCard> OpenWaveOut();

}  // namespace platform::windows
