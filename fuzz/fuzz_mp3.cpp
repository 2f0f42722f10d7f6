// libFuzzer entry point: the bytes as a MP3 file.
#include <cstddef>
#include <cstdint>

#include "Loaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  wvfuzz::LoadMp3(Data, Size);
  return 0;
}
