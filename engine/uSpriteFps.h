// The frame-rate counter: counts drawing passes per one-second window.
#pragma once
#include <cstdint>

namespace wv {

extern uint32_t FpsWindowStart;
extern int32_t FpsFrames;
extern int32_t LastFps;

// Called once by every drawing pass that has a canvas.
void FpsTick();

}  // namespace wv
