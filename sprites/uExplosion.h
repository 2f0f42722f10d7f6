// The flash of one shot: plays the shot sound, fades through its frames, makes the
// aiming cursor's shot live until the next paint, and kills itself when its sound ends.
#pragma once
#include "engine/uSprite.h"

namespace wv {

class TExplosion : public TSprite {
 public:
  TExplosion(uint8_t Kind, int32_t X, int32_t Y);

  void SetKind(uint8_t NewKind);
  // Constant alpha from the frame: 255 - round(255 / (LastFrame - FirstFrame) * Frame).
  void Fade();
  void CheckDone();
  void Draw() override;

  uint8_t Kind = 0;
};

}  // namespace wv
