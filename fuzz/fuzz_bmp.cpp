// libFuzzer entry point: the bytes as a BMP file.
#include <cstddef>
#include <cstdint>

#include "Loaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  wvfuzz::LoadBmp(Data, Size);
  return 0;
}
