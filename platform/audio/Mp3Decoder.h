// Seam, defined by the backend (backends/README.md): MP3 files decoded to the mixer's rate
// and channels. A decoder may decode a short sound whole when it is opened and a long one (a
// tune) only its first moments, the rest while it plays (backends/shared/Mp3Mpg123.cpp), or
// read what the page decoded (backends/web/Mp3Browser.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/audio/Sound.h"

namespace platform::backend {

using audio::TLoadResult;

// The sound of the file at Path, no larger than kMaxFileBytes, decoded at least its
// first moments.
TLoadResult OpenSound(const std::string& Path);

// Decodes MP3 bytes whole (no cache). BASS_ERROR_FILEFORM when they are not a usable MP3.
TLoadResult DecodeMp3(const uint8_t* Data, size_t Size);

// How many times a decoder was started, for tests of the cache.
size_t DecodeCount();

}  // namespace platform::backend
