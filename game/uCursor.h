// The aiming cursor: a 16 x 16 crosshair whose top-left corner follows the mouse.
// Header-only, with the global that holds it, because the shot explosion of the sprite
// kinds marks the cursor's shot live and the sprite kinds do not link the game.
#pragma once
#include "engine/uSprite.h"
#include "game/uGameDEF.h"

namespace wv {

class TMyCursor : public TSprite {
 public:
  TMyCursor(int32_t NewX, int32_t NewY)
      : TSprite(media::Cursor.FileName, media::Cursor.FrameWidth, media::Cursor.FrameHeight) {
    SetId(MaxInt);
    SetZ(8);
    SetPosition(NewX, NewY);
    ShotActive = false;
  }

  // A shot is live for the ducks' hit test: set when an explosion is created,
  // cleared when one is drawn.
  bool ShotActive = false;
};

// The one aiming cursor, made by the form and owned by the engine's list.
inline TMyCursor* GameCursor = nullptr;

}  // namespace wv
