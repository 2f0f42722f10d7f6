// libFuzzer entry point: the first byte picks the loader, the rest is the file. Lets one
// corpus move between formats, as a file with the wrong extension would.
#include <cstddef>
#include <cstdint>

#include "Loaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  switch (Data[0] % 3) {
    case 0:
      wvfuzz::LoadBmp(Data + 1, Size - 1);
      break;
    case 1:
      wvfuzz::LoadJpeg(Data + 1, Size - 1);
      break;
    default:
      wvfuzz::LoadMp3(Data + 1, Size - 1);
      break;
  }
  return 0;
}
