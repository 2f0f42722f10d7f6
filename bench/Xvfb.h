// Figures of the real binary on a real X server without a GPU: each size in an Xvfb of
// its own, the game driven through XTest as the end-to-end tests drive it.
#pragma once
#include <string>

#include "Figures.h"

namespace bench {

// Share of one core the game process uses (all its threads), paints and ticks a second,
// in the menu and in play, at 1920 x 1080 and 3840 x 2160; start-up from exec to the
// first frame shown against the bare SDL program. Then MeasureWindowsUnderWine. Prints what
// it measures.
TFigures MeasureUnderXvfb(const std::string& BareSdlProgram);

// The Windows build under Wine at 1920 x 1080, when there is one (WV_BENCH_WIN_EXE, or
// build-win's): its start-up to the menu, and the share of a core of its process and of
// Wine's wineserver in the menu and in play, against the bare Win32 program beside it
// (WV_BENCH_WIN_FLOOR, or build-win's) presenting the same areas, the two interleaved in the
// same run. Prints what it measures.
TFigures MeasureWindowsUnderWine();

}  // namespace bench
