/*
 * Swings a sprite by checking its position before each move and reversing the speed once it has
 * passed a bound. SetAxis fixes those bounds from the current position, so place the sprite and
 * set Range and Velocity first.
 */
#include "sprites/uSpriteXY.h"

#include <cmath>

namespace wv {

TSpriteXY::TSpriteXY(const std::string& FileName, int32_t FrameW, int32_t FrameH, uint8_t NewAxis,
                     int32_t NewX, int32_t NewY, int32_t NewRange)
    : TSprite(FileName, FrameW, FrameH) {
  SetPosition(NewX, NewY);
  Range = NewRange;
  Velocity = 5;
  SetAxis(NewAxis);
}

TSpriteXY::TSpriteXY(const std::string& FileName, int32_t FrameW, int32_t FrameH, uint8_t NewAxis,
                     int32_t NewX, int32_t NewY, int32_t NewRange, int32_t NewVelocity)
    : TSpriteXY(FileName, FrameW, FrameH, NewAxis, NewX, NewY, NewRange) {
  Velocity = NewVelocity;
  // The delegated constructor started the swing at speed 5; this restarts it with the new
  // velocity.
  SetAxis(NewAxis);
}

void TSpriteXY::SetAxis(uint8_t NewAxis) {
  Axis = NewAxis;
  if (Axis == 0) {
    SetMotion(0, float(Velocity));
    SetMotion(1, 0);
    MinPos = X;
    MaxPos = X + Range;
  } else if (Axis == 1) {
    SetMotion(0, float(Velocity));
    SetMotion(1, 90);
    MinPos = Y;
    MaxPos = Y + Range;
  }
}

void TSpriteXY::Move() {
  if (Axis == 0 || Axis == 1) {
    // Only passing a bound turns it: from 100 with Range 50 and Velocity 5, it reaches 155 before
    // turning.
    const int32_t Position = Axis == 0 ? X : Y;
    // Negated rather than forced negative: a sprite far beyond MaxPos trembles there.
    if (Position > MaxPos) {
      SetMotion(0, -Speed);
    } else if (Position < MinPos) {
      SetMotion(0, std::fabs(Speed));
    }
  }
  TSprite::Move();
}

}  // namespace wv
