// libFuzzer entry point: the bytes as a JPEG file.
#include <cstddef>
#include <cstdint>

#include "Loaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  wvfuzz::LoadJpeg(Data, Size);
  return 0;
}
