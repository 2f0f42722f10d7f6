/*
 * Turns audio library failures into readable text and keeps the output device open for as long as
 * a TBASS lives. The constructor opens and starts the device, and the destructor closes it. Failed
 * calls go through one path: the library's last code becomes a name, which is written to stderr
 * and shown in a message box. That code has to be read before another library call replaces it. A
 * failed start ends the program, while a failed volume change does not.
 */
#include "engine/uBass.h"

#include <array>
#include <cstdio>

#include "platform/audio/Bass.h"
#include "platform/system/Dialogs.h"

namespace wv {

namespace {
// Names by code, from -1 up; the empty ones are codes without a name.
constexpr std::array<const char*, 47> kErrorNames = {"BASS_ERROR_UNKNOWN",
                                                     "BASS_OK",
                                                     "BASS_ERROR_MEM",
                                                     "BASS_ERROR_FILEOPEN",
                                                     "BASS_ERROR_DRIVER",
                                                     "BASS_ERROR_BUFLOST",
                                                     "BASS_ERROR_HANDLE",
                                                     "BASS_ERROR_FORMAT",
                                                     "BASS_ERROR_POSITION",
                                                     "BASS_ERROR_INIT",
                                                     "BASS_ERROR_START",
                                                     "",
                                                     "",
                                                     "",
                                                     "",
                                                     "BASS_ERROR_ALREADY",
                                                     "",
                                                     "",
                                                     "",
                                                     "BASS_ERROR_NOCHAN",
                                                     "BASS_ERROR_ILLTYPE",
                                                     "BASS_ERROR_ILLPARAM",
                                                     "BASS_ERROR_NO3D",
                                                     "BASS_ERROR_NOEAX",
                                                     "BASS_ERROR_DEVICE",
                                                     "BASS_ERROR_NOPLAY",
                                                     "BASS_ERROR_FREQ",
                                                     "",
                                                     "BASS_ERROR_NOTFILE",
                                                     "",
                                                     "BASS_ERROR_NOHW",
                                                     "",
                                                     "BASS_ERROR_EMPTY",
                                                     "BASS_ERROR_NONET",
                                                     "BASS_ERROR_CREATE",
                                                     "BASS_ERROR_NOFX",
                                                     "",
                                                     "",
                                                     "BASS_ERROR_NOTAVAIL",
                                                     "BASS_ERROR_DECODE",
                                                     "BASS_ERROR_DX",
                                                     "BASS_ERROR_TIMEOUT",
                                                     "BASS_ERROR_FILEFORM",
                                                     "BASS_ERROR_SPEAKER",
                                                     "BASS_ERROR_VERSION",
                                                     "BASS_ERROR_CODEC",
                                                     "BASS_ERROR_ENDED"};
}  // namespace

// The table starts at code -1, so a code sits one place further on: -1 reads entry 0, 3 reads
// entry 4 (BASS_ERROR_DRIVER) and 45 reads the last entry, 46. The range check has to grow
// together with the table.
std::string BassErrorName(int Code) {
  if (Code < -1 || Code > 45) return "";
  const int Index = Code + 1;
  return kErrorNames[static_cast<size_t>(Index)];
}

// Window is set before the first library call because ShowError uses it as the owner of its
// message box.
TBASS::TBASS(int32_t Device, uint32_t Frequency, uint32_t Flags, void* NewWindow)
    : Window(NewWindow) {
  if (!platform::BASS_Init(Device, Frequency, Flags, Window, nullptr)) {
    ShowError();
    // A failed start is reported to whoever started the program, not hidden as success.
    platform::Halt(1);
  }
  if (!platform::BASS_Start()) {
    // The error is shown before BASS_Free, since that call would replace the last error code.
    ShowError();
    // The device is already open here and must be closed by hand: the destructor does not run for
    // an object whose constructor never finished.
    platform::BASS_Free();
    platform::Halt(1);
  }
}

TBASS::~TBASS() {
  platform::BASS_Free();
}

void TBASS::SetVolume(float Volume) {
  if (!platform::BASS_SetVolume(Volume)) ShowError();
}

std::string TBASS::ErrorName() const {
  return BassErrorName(platform::BASS_ErrorGetCode());
}

// Called straight after the failing call, while the last error code still belongs to it.
void TBASS::ShowError() const {
  // Code 3 gives "Erreur : BASS_ERROR_DRIVER"; a code without a name, such as 10, leaves only the
  // prefix.
  const std::string Text = "Erreur : " + ErrorName();
  std::fprintf(stderr, "%s\n", Text.c_str());
  platform::MessageBoxA(Window, Text, "Erreur", platform::MB_OK);
}

}  // namespace wv
