#include "sprites/uGround.h"

namespace wv {

TGround::TGround(int32_t NewX, int32_t NewY) : TSprite("MEDIA\\GFX\\Ground.bmp", 60, 105) {
  SetPosition(NewX, NewY);
  SetZ(0);
  Show();
}

}  // namespace wv
