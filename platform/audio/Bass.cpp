/*
 * Translates BASS calls into operations on the shared mixer and the output, turning their results
 * into BASS return values and an error code kept per thread. Stream calls fetch the mixer through
 * a helper that first releases finished auto-free streams, so a handle can go stale between two
 * calls. Streams live in the mixer, not in the output, which is why they can be created before the
 * output opens and outlast its closing.
 */
#include "platform/audio/Bass.h"

#include <string>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/Mixer.h"
#include "platform/system/Files.h"

namespace platform {
namespace {

thread_local int LastError = BASS_OK;

// Records the outcome of a call and returns Value.
template <class T>
T Outcome(int Error, T Value) {
  // Success overwrites the code as well, so a caller must read an error before its next call on
  // the same thread.
  LastError = Error;
  return Value;
}

// Every call starts here: auto-free streams that finished since are released now, on
// the game's thread, never in the audio callback.
audio::TMixer& Mixer() {
  audio::TMixer& Mixer = audio::TheMixer();
  Mixer.ReapFinished();
  return Mixer;
}

}  // namespace

bool BASS_Init(int Device, DWORD /*Frequency*/, DWORD /*Flags*/, void* /*Window*/,
               const void* /*ClassId*/) {
  Mixer();
  // Both accepted numbers lead to the same place, the output picked by SelectOutput; 0 or 2, for
  // example, is refused before anything opens.
  if (Device != -1 && Device != 1) return Outcome(BASS_ERROR_DEVICE, false);
  const int Error = audio::OpenOutput();
  if (Error != BASS_OK) return Outcome(Error, false);
  // Output runs from the start, as BASS_Start would have it.
  audio::StartOutput();
  return Outcome(BASS_OK, true);
}

bool BASS_Start() {
  Mixer();
  if (!audio::OutputIsOpen()) return Outcome(BASS_ERROR_INIT, false);
  audio::StartOutput();
  return Outcome(BASS_OK, true);
}

bool BASS_Free() {
  Mixer();
  if (!audio::OutputIsOpen()) return Outcome(BASS_ERROR_INIT, false);
  audio::CloseOutput();
  return Outcome(BASS_OK, true);
}

bool BASS_SetVolume(float Volume) {
  // Written so that NaN is refused too.
  if (!(Volume >= 0.0f && Volume <= 1.0f)) return Outcome(BASS_ERROR_ILLPARAM, false);
  Mixer().SetVolume(Volume);
  return Outcome(BASS_OK, true);
}

int BASS_ErrorGetCode() {
  return LastError;
}

HSTREAM BASS_StreamCreateFile(bool Mem, const void* File, QWORD Offset, QWORD Length, DWORD Flags) {
  audio::TMixer& M = Mixer();
  // Only whole files given by path are supported. Mixer() has already run, so finished streams are
  // released even when the arguments are refused.
  if (Mem || File == nullptr || Offset != 0 || Length != 0)
    return Outcome(BASS_ERROR_ILLPARAM, HSTREAM{0});
  const std::optional<std::string> Path = ResolveFile(static_cast<const char*>(File));
  if (!Path) return Outcome(BASS_ERROR_FILEOPEN, HSTREAM{0});
  audio::TLoadResult Loaded = audio::LoadSound(*Path);
  if (!Loaded.Sound) return Outcome(Loaded.Error, HSTREAM{0});
  // Other bits are dropped, so the stored flags hold only the two the mixer acts on: 0x40006 is
  // kept as 0x40004.
  const DWORD Kept = Flags & (BASS_SAMPLE_LOOP | BASS_STREAM_AUTOFREE);
  return Outcome(BASS_OK, M.Add(std::move(Loaded.Sound), Kept));
}

bool BASS_StreamFree(HSTREAM Handle) {
  if (!Mixer().Remove(Handle)) return Outcome(BASS_ERROR_HANDLE, false);
  return Outcome(BASS_OK, true);
}

bool BASS_ChannelPlay(DWORD Handle, bool Restart) {
  if (!Mixer().Play(Handle, Restart)) return Outcome(BASS_ERROR_HANDLE, false);
  return Outcome(BASS_OK, true);
}

bool BASS_ChannelStop(DWORD Handle) {
  // Stopping also marks the stream finished. An auto-free stream is therefore released by the next
  // call that reaps, and playing it again fails with BASS_ERROR_HANDLE.
  if (!Mixer().Stop(Handle)) return Outcome(BASS_ERROR_HANDLE, false);
  return Outcome(BASS_OK, true);
}

DWORD BASS_ChannelFlags(DWORD Handle, DWORD Flags, DWORD Mask) {
  const DWORD Supported = BASS_SAMPLE_LOOP | BASS_STREAM_AUTOFREE;
  // A mask of 0 changes nothing and just reads the flags. With 0x40004 stored, Flags 0 and Mask 4
  // end the looping and return 0x40000.
  const std::optional<DWORD> Now = Mixer().SetFlags(Handle, Flags, Mask & Supported);
  if (!Now) return Outcome(BASS_ERROR_HANDLE, static_cast<DWORD>(-1));
  return Outcome(BASS_OK, *Now);
}

DWORD BASS_ChannelIsActive(DWORD Handle) {
  // An auto-free stream that has ended is already gone here, so it reports stopped through the
  // unknown-handle branch, with BASS_ERROR_HANDLE set.
  const std::optional<bool> Playing = Mixer().IsPlaying(Handle);
  if (!Playing) return Outcome(BASS_ERROR_HANDLE, BASS_ACTIVE_STOPPED);
  return Outcome(BASS_OK, *Playing ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED);
}

}  // namespace platform
