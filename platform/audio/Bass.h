// Our audio library: the handful of calls the game makes, over our own mixer.
// Streams are decoded MP3 files mixed at 44100 Hz, stereo, through a limiter to 16 bits.
// All calls are made from the game's thread; the mixer itself is also read by the
// output device's thread and locks what the two share.
#pragma once
#include <cstdint>

namespace platform {

using DWORD = uint32_t;
using QWORD = uint64_t;
using HSTREAM = DWORD;

// Channel flags.
constexpr DWORD BASS_SAMPLE_LOOP = 4;
// The mixer frees the stream by itself once it has ended.
constexpr DWORD BASS_STREAM_AUTOFREE = 0x40000;

// BASS_ChannelIsActive results.
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_STALLED = 2;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;

// Error codes reported by BASS_ErrorGetCode.
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_MEM = 1;
constexpr int BASS_ERROR_FILEOPEN = 2;
constexpr int BASS_ERROR_DRIVER = 3;
constexpr int BASS_ERROR_HANDLE = 5;
constexpr int BASS_ERROR_FORMAT = 6;
constexpr int BASS_ERROR_INIT = 8;
constexpr int BASS_ERROR_START = 9;
constexpr int BASS_ERROR_ALREADY = 14;
constexpr int BASS_ERROR_ILLPARAM = 20;
constexpr int BASS_ERROR_DEVICE = 23;
constexpr int BASS_ERROR_FILEFORM = 41;
constexpr int BASS_ERROR_UNKNOWN = -1;

// Opens the output device (-1: the default one) at Frequency samples per second.
bool BASS_Init(int Device, DWORD Frequency, DWORD Flags, void* Window, const void* ClassId);
// Starts the output.
bool BASS_Start();
// Closes the device; streams may still be freed afterwards.
bool BASS_Free();
// Master volume, 0 to 1.
bool BASS_SetVolume(float Volume);
// The code of the last call that failed on this thread (BASS_OK after a success).
int BASS_ErrorGetCode();

// Opens a file as a stream (Mem must be false; Offset and Length 0 for the whole file).
// Returns 0 when the file cannot be opened or decoded. The stream starts stopped.
HSTREAM BASS_StreamCreateFile(bool Mem, const void* File, QWORD Offset, QWORD Length, DWORD Flags);
// Releases a stream; handle 0, stale handles and calls after BASS_Free are accepted.
bool BASS_StreamFree(HSTREAM Handle);
// Plays a stream, from its beginning when Restart is true.
bool BASS_ChannelPlay(DWORD Handle, bool Restart);
bool BASS_ChannelStop(DWORD Handle);
// Sets the flags in Mask to those of Flags; returns the new flags, or (DWORD)-1 on error.
DWORD BASS_ChannelFlags(DWORD Handle, DWORD Flags, DWORD Mask);
DWORD BASS_ChannelIsActive(DWORD Handle);

}  // namespace platform
