// A sprite that swings to and fro along one axis, between the coordinate it had when
// the swing was set up and that coordinate plus Range, Velocity pixels per move.
#pragma once
#include "engine/uSprite.h"

namespace wv {

class TSpriteXY : public TSprite {
 public:
  // Axis 0 swings along X, 1 along Y, any other value not at all. Velocity is 5.
  TSpriteXY(const std::string& FileName, int32_t FrameWidth, int32_t FrameHeight, uint8_t Axis,
            int32_t X, int32_t Y, int32_t Range);
  TSpriteXY(const std::string& FileName, int32_t FrameWidth, int32_t FrameHeight, uint8_t Axis,
            int32_t X, int32_t Y, int32_t Range, int32_t Velocity);

  // Starts the swing afresh from the current coordinate, with a positive speed.
  void SetAxis(uint8_t NewAxis);
  void Move() override;

  uint8_t Axis = 0;
  int32_t Range = 0;
  int32_t Velocity = 5;
  int32_t MinPos = 0;
  int32_t MaxPos = 0;
};

}  // namespace wv
