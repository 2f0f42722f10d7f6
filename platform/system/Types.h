// Basic geometry and colour types shared by every layer.
#pragma once
#include <cstdint>

namespace platform {

// A rectangle whose Right and Bottom lie outside it.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Sets Dest to the overlap of A and B and returns true when it is not empty;
// otherwise Dest becomes (0, 0, 0, 0) and the result is false.
bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B);
// The smallest rectangle holding A and B; an empty one adds nothing.
TRect UnionRect(const TRect& A, const TRect& B);
// Pixel (X, Y) lies in R.
inline bool Inside(const TRect& R, int X, int Y) {
  return X >= R.Left && Y >= R.Top && X < R.Right && Y < R.Bottom;
}

// A 24-bit colour with red in the low byte: $FF00FF is magenta.
using TColor = uint32_t;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clFuchsia = 0xFF00FF;

// Pixels of a bitmap are 32-bit values read little-endian from the bytes
// blue, green, red, alpha: blue is the lowest byte and alpha the highest.
using TPixel = uint32_t;

constexpr TPixel ColorToPixel(TColor Color, uint8_t Alpha = 0) {
  return (TPixel(Alpha) << 24) | ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF);
}
constexpr TColor PixelToColor(TPixel Pixel) {
  return ((Pixel & 0xFF) << 16) | (Pixel & 0xFF00) | ((Pixel >> 16) & 0xFF);
}
constexpr uint8_t PixelAlpha(TPixel Pixel) {
  return uint8_t(Pixel >> 24);
}

}  // namespace platform
