// One tile of the ground strip along the bottom of the playfield. Ducks know it by
// its exact class.
#pragma once
#include "engine/uSprite.h"

namespace wv {

class TGround : public TSprite {
 public:
  TGround(int32_t X, int32_t Y);
};

}  // namespace wv
