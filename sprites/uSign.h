// A message sign shown for a fixed number of paints, after which it kills itself.
#pragma once
#include "engine/uSprite.h"
#include "game/uGameDEF.h"

namespace wv {

class TSign : public TSprite {
 public:
  TSign(uint8_t Kind, int32_t X, int32_t Y);

  // Picks the kind's frame and display time (in paints).
  void SetKind(uint8_t NewKind);
  // Kills the sign once it has been drawn for its display time.
  void CheckExpired();
  void Draw() override;

  uint8_t Kind = skRound;
};

}  // namespace wv
