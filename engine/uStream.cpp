/*
 * Drives one BASS stream through its handle, which Load opens and the other methods act on. The
 * constructor loads before it calls SetLoop, since the loop flag belongs to an open stream.
 */
#include "engine/uStream.h"

#include "platform/audio/Bass.h"
#include "platform/system/Files.h"

namespace wv {

using namespace platform;

TBASSStream::TBASSStream(const std::string& FileName, bool IsLoop) {
  Load(FileName);
  SetLoop(IsLoop);
}

TBASSStream::~TBASSStream() {
  BASS_StreamFree(Handle);
}

void TBASSStream::Load(const std::string& FileName) {
  if (!FileExists(FileName)) return;
  BASS_StreamFree(Handle);
  Handle = BASS_StreamCreateFile(false, FileName.c_str(), 0, 0, 0);
}

void TBASSStream::SetLoop(bool Value) {
  Loop = Value;
  // The last argument is the mask, so only the loop bit changes.
  BASS_ChannelFlags(Handle, Value ? BASS_SAMPLE_LOOP : 0, BASS_SAMPLE_LOOP);
}

void TBASSStream::Play() {
  if (!IsPlaying()) BASS_ChannelPlay(Handle, true);
}

void TBASSStream::Stop() {
  BASS_ChannelStop(Handle);
}

bool TBASSStream::IsStopped() const {
  return BASS_ChannelIsActive(Handle) == BASS_ACTIVE_STOPPED;
}

bool TBASSStream::IsPlaying() const {
  return BASS_ChannelIsActive(Handle) == BASS_ACTIVE_PLAYING;
}

void TBASSStream::PlayDetached() {
  if (Handle == 0) return;
  // The flag is set while the handle is still known; once Handle is 0, the destructor no longer
  // frees this stream.
  BASS_ChannelFlags(Handle, BASS_STREAM_AUTOFREE, BASS_STREAM_AUTOFREE);
  Play();
  Handle = 0;  // the library frees it once it has ended
}

}  // namespace wv
