#include "engine/uSpriteFps.h"

#include "platform/system/Clock.h"

namespace wv {

uint32_t FpsWindowStart = 0;
int32_t FpsFrames = 0;
int32_t LastFps = 0;

void FpsTick() {
  const uint32_t Now = platform::GetTickCount();
  // The difference is taken modulo 2^32 and read as signed, so the count survives a wrap.
  if (int32_t(Now - FpsWindowStart) < 1000) {
    ++FpsFrames;
    return;
  }
  LastFps = FpsFrames;
  FpsWindowStart = Now;
  FpsFrames = 0;
}

}  // namespace wv
