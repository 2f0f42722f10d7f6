// The dog: walks in, sniffs and jumps into the grass at a round's start; shows the
// ducks shot or laughs after a wave. Each state waits for its sound; at the end the
// dog kills itself and asks the form for the next step.
#pragma once
#include "engine/uSprite.h"
#include "game/uGameDEF.h"

namespace wv {

class TDog : public TSprite {
 public:
  // The sheet only.
  TDog();
  // State 0 to 5; Bounds is copied (the callers pass the engine's Area).
  TDog(uint8_t State, const TRect& Bounds);

  void SetState(uint8_t NewState);
  void Move() override;

  uint8_t State = dsSniff;

 private:
  // The end of the dog's sequence: it dies and the form decides what comes next.
  void Finish();
};

}  // namespace wv
