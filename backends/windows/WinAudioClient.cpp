// The sound card through the shared-mode audio client in event mode: the client sets an
// event as each period of its buffer is played, and one feeder thread, woken by it, pulls the
// mix into what is free. The feeder makes every COM call itself (the client lives in its
// apartment); the game's thread only sets flags and wakes it.
//
// A device that goes away (unplugged, its driver gone) answers AUDCLNT_E_DEVICE_INVALIDATED,
// or stops waking the feeder: the feeder then lets the client go and pulls the mix into
// nothing at the card's pace, so that the game's sounds still end when they would have.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/Mixer.h"

#include "backends/windows/WinSoundCard.h"
#include "backends/windows/WinWindow.h"

#include <audioclient.h>
#include <mmdeviceapi.h>

namespace platform::windows {
namespace {

using TClock = std::chrono::steady_clock;

// The buffer asked of the client, in 100 ns units: two of the mixer's device blocks (about
// 23 ms), so that a shot is heard within a frame or two of the game.
constexpr REFERENCE_TIME kBufferDuration =
    REFERENCE_TIME{2} * audio::kDeviceBufferFrames * 10'000'000 / audio::kSampleRate;
// Running, the client wakes the feeder every period (about 10 ms); a lost device may never
// wake it again, so after this long the feeder asks it, and a card that has played nothing
// over this many of those waits is taken for gone.
constexpr DWORD kWakeTimeoutMs = 200;
constexpr int kStalledWaits = 5;
// Without a device, the feeder mixes what is due this often.
constexpr DWORD kPaceMs = 10;

template <class T>
void Let(T*& Interface) {
  if (Interface != nullptr) Interface->Release();
  Interface = nullptr;
}

class TAudioClient final : public TSoundCard {
 public:
  TAudioClient();
  ~TAudioClient() override;
  TAudioClient(const TAudioClient&) = delete;
  TAudioClient& operator=(const TAudioClient&) = delete;

  // Starts the feeder, which opens the client: false when it cannot.
  bool Open();
  void Start() override;
  // IAudioClient::Stop: the buffer keeps what it holds, and plays it on Start.
  void Hold(bool Hold) override;

 private:
  void Run(std::promise<bool>& Opened);
  bool OpenClient();
  void CloseClient();
  // Pulls the mix into the free part of the buffer; false when the device is gone.
  bool FillFree();
  // After a wait the client did not end: false when the card has played nothing for long.
  bool StillPlays();
  // Starts or stops the client as the flags want; false when the device is gone.
  bool Apply();
  void Lose();
  // Without a device: mixes into nothing what the card would have played since the last
  // call, while the output runs.
  void MixAtPace();

  bool Wanted() const { return Started_ && !Held_; }

  HANDLE Wake_ = nullptr;   // the game's thread changed a flag
  HANDLE Ready_ = nullptr;  // the client: a period was played
  std::thread Feeder_;
  std::atomic<bool> Started_{false};
  std::atomic<bool> Held_{false};
  std::atomic<bool> Stopping_{false};

  // The feeder's alone.
  IMMDeviceEnumerator* Enumerator_ = nullptr;
  IMMDevice* Device_ = nullptr;
  IAudioClient* Client_ = nullptr;
  IAudioRenderClient* Render_ = nullptr;
  UINT32 BufferFrames_ = 0;
  bool Running_ = false;
  bool Lost_ = false;
  UINT32 LastQueued_ = 0;
  int StalledWaits_ = 0;
  std::vector<int16_t> Nowhere_;
  std::optional<TClock::time_point> PaceFrom_;
  int64_t PacedFrames_ = 0;
};

TAudioClient::TAudioClient()
    : Wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      Ready_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

bool TAudioClient::Open() {
  if (Wake_ == nullptr || Ready_ == nullptr) return false;
  std::promise<bool> Opened;
  std::future<bool> Answer = Opened.get_future();
  Feeder_ = std::thread([this, &Opened] { Run(Opened); });
  return Answer.get();
}

void TAudioClient::Start() {
  Started_ = true;
  SetEvent(Wake_);
}

void TAudioClient::Hold(bool Hold) {
  Held_ = Hold;
  SetEvent(Wake_);
}

TAudioClient::~TAudioClient() {
  Stopping_ = true;
  if (Wake_ != nullptr) SetEvent(Wake_);
  if (Feeder_.joinable()) Feeder_.join();
  if (Wake_ != nullptr) CloseHandle(Wake_);
  if (Ready_ != nullptr) CloseHandle(Ready_);
}

bool TAudioClient::OpenClient() {
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                              __uuidof(IMMDeviceEnumerator),
                              reinterpret_cast<void**>(&Enumerator_))) ||
      FAILED(Enumerator_->GetDefaultAudioEndpoint(eRender, eConsole, &Device_)) ||
      FAILED(Device_->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                               reinterpret_cast<void**>(&Client_))))
    return false;
  // The mixer's own format, converted by the audio engine to its mix format.
  const WAVEFORMATEX Format = MixerFormat();
  const DWORD Flags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM |
                      AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
  return SUCCEEDED(Client_->Initialize(AUDCLNT_SHAREMODE_SHARED, Flags, kBufferDuration, 0, &Format,
                                       nullptr)) &&
         SUCCEEDED(Client_->SetEventHandle(Ready_)) &&
         SUCCEEDED(Client_->GetBufferSize(&BufferFrames_)) &&
         SUCCEEDED(
             Client_->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&Render_)));
}

void TAudioClient::CloseClient() {
  if (Running_ && Client_ != nullptr) Client_->Stop();
  Running_ = false;
  Let(Render_);
  Let(Client_);
  Let(Device_);
  Let(Enumerator_);
}

bool TAudioClient::FillFree() {
  UINT32 Queued = 0;
  if (FAILED(Client_->GetCurrentPadding(&Queued))) return false;
  const UINT32 Free = BufferFrames_ - std::min(Queued, BufferFrames_);
  if (Free == 0) return true;
  BYTE* Data = nullptr;
  if (FAILED(Render_->GetBuffer(Free, &Data))) return false;
  audio::TheMixer().Mix(reinterpret_cast<int16_t*>(Data), Free);
  return SUCCEEDED(Render_->ReleaseBuffer(Free, 0));
}

bool TAudioClient::Apply() {
  if (Wanted() == Running_) return true;
  if (Running_) {
    Running_ = false;
    return SUCCEEDED(Client_->Stop());
  }
  // Full before it plays, as waveOut's queue was.
  if (!FillFree() || FAILED(Client_->Start())) return false;
  Running_ = true;
  StalledWaits_ = 0;
  return true;
}

bool TAudioClient::StillPlays() {
  UINT32 Queued = 0;
  if (FAILED(Client_->GetCurrentPadding(&Queued))) return false;
  StalledWaits_ = Queued != 0 && Queued == LastQueued_ ? StalledWaits_ + 1 : 0;
  LastQueued_ = Queued;
  return StalledWaits_ < kStalledWaits && FillFree();
}

void TAudioClient::Lose() {
  CloseClient();
  Lost_ = true;
  Nowhere_.assign(size_t(audio::kDeviceBufferFrames) * audio::kChannels, 0);
}

void TAudioClient::MixAtPace() {
  if (!Wanted()) {
    // No catch-up for the time held.
    PaceFrom_.reset();
    return;
  }
  const TClock::time_point Now = TClock::now();
  if (!PaceFrom_) {
    PaceFrom_ = Now;
    PacedFrames_ = 0;
  }
  const int64_t Due =
      std::chrono::duration_cast<std::chrono::microseconds>(Now - *PaceFrom_).count() *
      audio::kSampleRate / 1'000'000;
  while (PacedFrames_ < Due) {
    const int64_t Frames = std::min<int64_t>(Due - PacedFrames_, audio::kDeviceBufferFrames);
    audio::TheMixer().Mix(Nowhere_.data(), size_t(Frames));
    PacedFrames_ += Frames;
  }
}

void TAudioClient::Run(std::promise<bool>& Opened) {
  const bool Com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  const bool Ok = Com && OpenClient();
  if (!Ok) CloseClient();
  Opened.set_value(Ok);
  while (Ok && !Stopping_) {
    if (Lost_) {
      MixAtPace();
      WaitForSingleObject(Wake_, Wanted() ? kPaceMs : INFINITE);
      continue;
    }
    if (!Apply()) {
      Lose();
      continue;
    }
    if (!Running_) {
      WaitForSingleObject(Wake_, INFINITE);
      continue;
    }
    const HANDLE Events[] = {Wake_, Ready_};
    const DWORD Woken = WaitForMultipleObjects(2, Events, FALSE, kWakeTimeoutMs);
    if (Stopping_ || Woken == WAIT_OBJECT_0) continue;
    StalledWaits_ = Woken == WAIT_TIMEOUT ? StalledWaits_ : 0;
    if (!(Woken == WAIT_TIMEOUT ? StillPlays() : FillFree())) Lose();
  }
  CloseClient();
  if (Com) CoUninitialize();
}

}  // namespace

std::unique_ptr<TSoundCard> OpenAudioClient() {
  auto Card = std::make_unique<TAudioClient>();
  if (!Card->Open()) return nullptr;
  return Card;
}

}  // namespace platform::windows
