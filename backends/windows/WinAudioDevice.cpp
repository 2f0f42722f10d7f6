// The system's sound card through waveOut: a thread of the device's own pulls the mix into
// a ring of buffers and queues each one as the card gives it back.
#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/Bass.h"
#include "platform/audio/Mixer.h"

#include "backends/windows/WinWindow.h"

#include <mmsystem.h>

namespace platform::backend {
namespace {

// Four buffers of the device's block: one playing, the others queued behind it.
constexpr size_t kBuffers = 4;

struct TDevice {
  HWAVEOUT Out = nullptr;
  HANDLE Done = nullptr;  // set by the driver as each buffer is given back
  std::array<WAVEHDR, kBuffers> Headers{};
  std::array<std::vector<int16_t>, kBuffers> Samples;
  std::thread Feeder;
  std::atomic<bool> Stopping{false};
};

TDevice* Device = nullptr;
bool SoundHeld = false;

void Fill(TDevice& D, WAVEHDR& Header, std::vector<int16_t>& Samples) {
  audio::TheMixer().Mix(Samples.data(), size_t(audio::kDeviceBufferFrames));
  Header.dwFlags &= ~DWORD(WHDR_DONE);
  waveOutWrite(D.Out, &Header, sizeof(Header));
}

void Feed(TDevice& D) {
  for (size_t I = 0; I < kBuffers; ++I) Fill(D, D.Headers[I], D.Samples[I]);
  while (!D.Stopping) {
    WaitForSingleObject(D.Done, INFINITE);
    for (size_t I = 0; I < kBuffers && !D.Stopping; ++I) {
      if ((D.Headers[I].dwFlags & WHDR_DONE) != 0) Fill(D, D.Headers[I], D.Samples[I]);
    }
  }
}

void Release(TDevice* D) {
  if (D->Out != nullptr) {
    waveOutReset(D->Out);
    for (WAVEHDR& Header : D->Headers) {
      if ((Header.dwFlags & WHDR_PREPARED) != 0)
        waveOutUnprepareHeader(D->Out, &Header, sizeof(Header));
    }
    waveOutClose(D->Out);
  }
  if (D->Done != nullptr) CloseHandle(D->Done);
  delete D;
}

}  // namespace

int OpenAudioDevice() {
  auto* D = new TDevice;
  D->Done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  WAVEFORMATEX Format{};
  Format.wFormatTag = WAVE_FORMAT_PCM;
  Format.nChannels = WORD(audio::kChannels);
  Format.nSamplesPerSec = DWORD(audio::kSampleRate);
  Format.wBitsPerSample = 16;
  Format.nBlockAlign = WORD(Format.nChannels * Format.wBitsPerSample / 8);
  Format.nAvgBytesPerSec = Format.nSamplesPerSec * Format.nBlockAlign;
  if (D->Done == nullptr || waveOutOpen(&D->Out, WAVE_MAPPER, &Format, DWORD_PTR(D->Done), 0,
                                        CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    D->Out = nullptr;
    Release(D);
    return BASS_ERROR_DEVICE;
  }
  for (size_t I = 0; I < kBuffers; ++I) {
    D->Samples[I].assign(size_t(audio::kDeviceBufferFrames) * audio::kChannels, 0);
    WAVEHDR& Header = D->Headers[I];
    Header.lpData = reinterpret_cast<LPSTR>(D->Samples[I].data());
    Header.dwBufferLength = DWORD(D->Samples[I].size() * sizeof(int16_t));
    waveOutPrepareHeader(D->Out, &Header, sizeof(Header));
  }
  Device = D;
  return BASS_OK;
}

void StartAudioDevice() {
  if (Device == nullptr || Device->Feeder.joinable()) return;
  TDevice& D = *Device;
  if (SoundHeld) waveOutPause(D.Out);
  D.Feeder = std::thread([&D] { Feed(D); });
}

void CloseAudioDevice() {
  if (Device == nullptr) return;
  // The feeder ends before the device does: the mixer is not read afterwards.
  Device->Stopping = true;
  SetEvent(Device->Done);
  if (Device->Feeder.joinable()) Device->Feeder.join();
  Release(Device);
  Device = nullptr;
}

// The sound card stands still (waveOutPause), so every stream stays where it was; a device
// not yet started starts paused.
void HoldAudioDevice(bool Hold) {
  SoundHeld = Hold;
  if (Device == nullptr) return;
  if (Hold) {
    waveOutPause(Device->Out);
  } else {
    waveOutRestart(Device->Out);
  }
}

}  // namespace platform::backend
