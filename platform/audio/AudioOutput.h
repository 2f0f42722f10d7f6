// Where the mixer's output goes: the system's sound device (the backend's: SDL's audio
// thread, or Web Audio in the browser), or, in tests and headless runs, nowhere but a
// buffer the caller pulls from as its clock advances. The same for every backend.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::audio {

enum class TOutputKind {
  Device,       // the system's sound device, fed by the backend (backend::OpenAudioDevice)
  Manual,       // no device: RenderManual pulls the mix
  Unavailable,  // no device can be opened (BASS_Init fails with BASS_ERROR_DEVICE)
};

// Chooses the output that the next BASS_Init opens. The default is Device.
void SelectOutput(TOutputKind Kind);

// For the BASS calls: opens the output chosen by SelectOutput and returns a BASS error
// code; starts, closes and tells whether one is open.
int OpenOutput();
void StartOutput();
void CloseOutput();
bool OutputIsOpen();
// The output open now, if any.
std::optional<TOutputKind> OpenedOutput();

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
// The device's buffer, in frames: small enough for a click to be heard within a frame
// or two of the game (~12 ms).
constexpr int kDeviceBufferFrames = 512;

// With the Manual output: mixes the next Frames stereo frames, as the device would
// have consumed them, and appends them to Out when it is given.
void RenderManual(size_t Frames, std::vector<int16_t>* Out = nullptr);

// Stops the output (true) while the player is away from the game, every sound standing
// where it was, or lets it go on (false). A hold given before the output opens or starts
// applies once it does. Manual output renders nothing while held.
void HoldOutput(bool Hold);
bool OutputHeld();

// Silences every sound, or lets them be heard again, without stopping any: a player's
// mute, over a ramp of a few milliseconds.
void SetMuted(bool Muted);
bool Muted();

// The limiter's delay: every sound comes out this many frames after it was mixed.
size_t OutputDelayFrames();

// Streams currently open (not yet freed), for leak checks.
size_t OpenStreamCount();

}  // namespace platform::audio

// Seam, defined by the backend (backends/README.md): the system's sound device, which pulls
// the mix from audio::TheMixer() on a thread or callback of its own: opens it (a BASS error
// code), lets it start pulling, and closes it; the mixer is not read once it is closed.
// HoldAudioDevice stops (true) or lets go on (false) its pulling; a device held before it
// starts stays stopped when it starts, until it is let go.
namespace platform::backend {
int OpenAudioDevice();
void StartAudioDevice();
void HoldAudioDevice(bool Hold);
void CloseAudioDevice();
}  // namespace platform::backend
