/*
 * Keeps the output that is open apart from the one selected, so a choice made while one is open
 * waits for the next opening. Starting and rendering do nothing until the matching kind has been
 * opened, and the backend's start, hold and close calls are reached only with the Device output
 * open. The samples come from the shared mixer.
 */
#include "platform/audio/AudioOutput.h"

#include "platform/audio/Bass.h"
#include "platform/audio/Limiter.h"
#include "platform/audio/Mixer.h"

namespace platform::audio {
namespace {

TOutputKind Selected = TOutputKind::Device;
std::optional<TOutputKind> Opened;
bool Held = false;

}  // namespace

void SelectOutput(TOutputKind Kind) {
  Selected = Kind;
}

int OpenOutput() {
  if (Opened) return BASS_ERROR_ALREADY;
  // Comes before the device opens, so no tail of an earlier output is left in the limiter when
  // pulling begins.
  TheMixer().ResetOutput();
  switch (Selected) {
    case TOutputKind::Unavailable:
      return BASS_ERROR_DEVICE;
    case TOutputKind::Manual:
      break;
    case TOutputKind::Device:
      if (const int Error = backend::OpenAudioDevice(); Error != BASS_OK) return Error;
      break;
  }
  Opened = Selected;
  return BASS_OK;
}

void StartOutput() {
  if (Opened != TOutputKind::Device) return;
  // The hold goes in before the start; the other way round, a held device could pull some of the
  // mix first.
  if (Held) backend::HoldAudioDevice(true);
  backend::StartAudioDevice();
}

void HoldOutput(bool Hold) {
  Held = Hold;
  if (Opened == TOutputKind::Device) backend::HoldAudioDevice(Hold);
}

bool OutputHeld() {
  return Held;
}

void CloseOutput() {
  if (Opened == TOutputKind::Device) backend::CloseAudioDevice();
  // Held is left as it is, so a hold outlasts closing and applies to the next output.
  Opened.reset();
}

bool OutputIsOpen() {
  return Opened.has_value();
}

std::optional<TOutputKind> OpenedOutput() {
  return Opened;
}

void RenderManual(size_t Frames, std::vector<int16_t>* Out) {
  if (Opened != TOutputKind::Manual || Held || Frames == 0) return;
  // Must precede Mix, where a stream whose frames are not decoded yet adds silence and waits.
  TheMixer().DecodeAhead(Frames);
  std::vector<int16_t> Mixed(Frames * kChannels);
  TheMixer().Mix(Mixed.data(), Frames);
  if (Out) Out->insert(Out->end(), Mixed.begin(), Mixed.end());
}

void SetMuted(bool Muted) {
  TheMixer().SetMuted(Muted);
}

bool Muted() {
  return TheMixer().Muted();
}

size_t OutputDelayFrames() {
  return TLimiter::kLookAheadFrames;
}

size_t OpenStreamCount() {
  TheMixer().ReapFinished();
  return TheMixer().StreamCount();
}

}  // namespace platform::audio
