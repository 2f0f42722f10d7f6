// The row kernels behind the canvas's copies and blends. Each exists as portable C++,
// SSE2 and AVX2; the widest one the CPU runs is chosen at start-up. Every path gives
// the same pixels, so tests may switch between them.
#pragma once
#include <cstddef>

#include "platform/system/Types.h"

namespace platform::blit {

enum class TPath { Portable, Sse2, Avx2 };

bool Supported(TPath Path);
// The widest path this CPU runs.
TPath BestPath();
TPath ActivePath();
// Switches every kernel to Path; false (and no change) when the CPU cannot run it.
bool UsePath(TPath Path);
const char* PathName(TPath Path);

// Dest[i] := Src[i] unless its colour (alpha ignored) equals KeyRgb.
void KeyRow(TPixel* Dest, const TPixel* Src, int Count, TPixel KeyRgb);
// Dest[i] := Src[i] * K + Dest[i] * (1 - A * K / 255) per channel, A the source alpha when
// PerPixel, else 255; rounded as Mul255 and clamped to 255.
void BlendRow(TPixel* Dest, const TPixel* Src, int Count, uint32_t K, bool PerPixel);
// Dest[i] := Src[XMap[i]], XMap rising; SrcWidth bounds what may be read of Src.
void StretchRow(TPixel* Dest, const TPixel* Src, int SrcWidth, const int* XMap, int Count);
// A plain copy; large rows go around the cache, since a full frame is not read back soon.
void StreamRow(TPixel* Dest, const TPixel* Src, int Count);
// Orders the streaming stores of StreamRow before later reads and writes.
void StreamFence();

}  // namespace platform::blit
