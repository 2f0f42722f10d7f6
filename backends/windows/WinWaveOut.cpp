// The sound card through waveOut, where the audio client cannot be opened: a thread of the
// card's own pulls the mix into a ring of buffers and queues each one as the card gives it
// back.
#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/Mixer.h"

#include "backends/windows/WinSoundCard.h"
#include "backends/windows/WinWindow.h"

#include <mmsystem.h>

namespace platform::windows {
namespace {

// Four buffers of the device's block: one playing, the others queued behind it.
constexpr size_t kBuffers = 4;

class TWaveOut final : public TSoundCard {
 public:
  TWaveOut() = default;
  ~TWaveOut() override;
  TWaveOut(const TWaveOut&) = delete;
  TWaveOut& operator=(const TWaveOut&) = delete;

  bool Open();
  void Start() override;
  // waveOutPause: the card stands still, so every stream stays where it was.
  void Hold(bool Hold) override;

 private:
  void Fill(size_t Index);
  void Feed();

  HWAVEOUT Out_ = nullptr;
  HANDLE Done_ = nullptr;  // set by the driver as each buffer is given back
  std::array<WAVEHDR, kBuffers> Headers_{};
  std::array<std::vector<int16_t>, kBuffers> Samples_;
  std::thread Feeder_;
  std::atomic<bool> Stopping_{false};
};

bool TWaveOut::Open() {
  Done_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const WAVEFORMATEX Format = MixerFormat();
  if (Done_ == nullptr || waveOutOpen(&Out_, WAVE_MAPPER, &Format, DWORD_PTR(Done_), 0,
                                      CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    Out_ = nullptr;
    return false;
  }
  for (size_t I = 0; I < kBuffers; ++I) {
    Samples_[I].assign(size_t(audio::kDeviceBufferFrames) * audio::kChannels, 0);
    WAVEHDR& Header = Headers_[I];
    Header.lpData = reinterpret_cast<LPSTR>(Samples_[I].data());
    Header.dwBufferLength = DWORD(Samples_[I].size() * sizeof(int16_t));
    waveOutPrepareHeader(Out_, &Header, sizeof(Header));
  }
  return true;
}

void TWaveOut::Fill(size_t Index) {
  WAVEHDR& Header = Headers_[Index];
  audio::TheMixer().Mix(Samples_[Index].data(), size_t(audio::kDeviceBufferFrames));
  Header.dwFlags &= ~DWORD(WHDR_DONE);
  waveOutWrite(Out_, &Header, sizeof(Header));
}

void TWaveOut::Feed() {
  for (size_t I = 0; I < kBuffers; ++I) Fill(I);
  while (!Stopping_) {
    WaitForSingleObject(Done_, INFINITE);
    for (size_t I = 0; I < kBuffers && !Stopping_; ++I) {
      if ((Headers_[I].dwFlags & WHDR_DONE) != 0) Fill(I);
    }
  }
}

void TWaveOut::Start() {
  if (!Feeder_.joinable()) Feeder_ = std::thread([this] { Feed(); });
}

void TWaveOut::Hold(bool Hold) {
  if (Hold) {
    waveOutPause(Out_);
  } else {
    waveOutRestart(Out_);
  }
}

TWaveOut::~TWaveOut() {
  Stopping_ = true;
  if (Done_ != nullptr) SetEvent(Done_);
  if (Feeder_.joinable()) Feeder_.join();
  if (Out_ != nullptr) {
    waveOutReset(Out_);
    for (WAVEHDR& Header : Headers_) {
      if ((Header.dwFlags & WHDR_PREPARED) != 0)
        waveOutUnprepareHeader(Out_, &Header, sizeof(Header));
    }
    waveOutClose(Out_);
  }
  if (Done_ != nullptr) CloseHandle(Done_);
}

}  // namespace

std::unique_ptr<TSoundCard> OpenWaveOut() {
  auto Card = std::make_unique<TWaveOut>();
  if (!Card->Open()) return nullptr;
  return Card;
}

}  // namespace platform::windows
