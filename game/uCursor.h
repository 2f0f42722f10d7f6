// The aiming cursor: a 16 x 16 crosshair whose top-left corner follows the mouse.
#pragma once
#include "engine/uSprite.h"

namespace wv {

class TMyCursor : public TSprite {
 public:
  TMyCursor(int32_t X, int32_t Y);

  // A shot is live for the ducks' hit test: set when an explosion is created,
  // cleared when one is drawn.
  bool ShotActive = false;
};

}  // namespace wv
