/*
 * Places a ground tile at Z 0 and shows it straight away.
 */
#include "sprites/uGround.h"

#include "game/uGameDEF.h"

namespace wv {

TGround::TGround(int32_t NewX, int32_t NewY)
    : TSprite(media::Ground.FileName, media::Ground.FrameWidth, media::Ground.FrameHeight) {
  SetPosition(NewX, NewY);
  SetZ(0);
  Show();
}

}  // namespace wv
