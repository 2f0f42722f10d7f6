// MP3 files decoded by libmpg123 to the mixer's rate (in the browser, WebMp3Decoder.cpp
// reads what the page decoded). A short sound is decoded whole when
// it is opened; a long one (a tune) only its first moments, and the rest while it plays,
// by a thread of its own that stays a few seconds ahead of the furthest stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/audio/Sound.h"

namespace platform::audio {

// The sound of the file at Path, no larger than kMaxFileBytes, decoded at least its
// first moments.
TLoadResult OpenSound(const std::string& Path);

// Decodes MP3 bytes whole (no cache). BASS_ERROR_FILEFORM when they are not a usable MP3.
TLoadResult DecodeMp3(const uint8_t* Data, size_t Size);

// How many times a decoder was started, for tests of the cache.
size_t DecodeCount();

}  // namespace platform::audio
