/*
 * Builds the cursor sprite, whose Id MaxInt makes Kill leave it alive.
 */
#include "game/uCursor.h"

namespace wv {

TMyCursor::TMyCursor(int32_t NewX, int32_t NewY) : TSprite("MEDIA\\GFX\\Cursor.bmp", 16, 16) {
  SetId(MaxInt);
  SetZ(8);
  SetPosition(NewX, NewY);
  ShotActive = false;
}

}  // namespace wv
