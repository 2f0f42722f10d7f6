// The duck: flies in eight directions, turns when its wing-beat sound ends, bounces
// off the edges and the ground, can be shot, falls and lands, or flies away.
#pragma once
#include <memory>

#include "engine/uSprite.h"
#include "game/uGameDEF.h"
#include "sprites/uSpriteText.h"

namespace wv {

// The duck's directions, its state.
enum TDuckDirection : uint8_t {
  dirUp = 0,
  dirDown = 1,
  dirRight = 2,
  dirLeft = 3,
  dirUpRight = 4,
  dirUpLeft = 5,
  dirDownRight = 6,
  dirDownLeft = 7,
  dirEscape = 8,
  dirShotA = 9,
  dirShotB = 10,
  dirFalling = 11,
};

class TDuck : public TSprite {
 public:
  // Kind 0 to 2; X and Y the top-left corner. The caller adds the duck to the engine.
  TDuck(uint8_t Kind, int32_t X, int32_t Y);
  // Kills the points text if the engine still holds it, frees it if it never got there.
  ~TDuck() override;

  void RandomDirection();
  void SetDirection(uint8_t NewDirection);
  void CheckCollisions();
  void CheckHit();
  void CheckFall();
  void Move() override;

  int32_t FlySpeed = 0;
  int32_t InsideTicks = 0;
  int32_t AirTime = 0;
  int32_t EscapeAfter = 0;
  uint8_t Kind = dkBlue;
  uint8_t Direction = dirUp;
  TSpriteText* PointsText = nullptr;
  int32_t Points = 0;

 private:
  // Stage 1 of CheckCollisions; true when the duck has landed.
  bool LandsOrBounces();
  void Land();
  // Stage 2 of CheckCollisions, by the edge zone the previous Move found.
  void ReactToEdge();
  void FlyInside();
  void ShowPoints();
  void CheckEscape();

  // Holds the points text until the first hit hands it to the engine.
  std::unique_ptr<TSpriteText> OwnedPointsText_;
  // Expires when the engine has freed the points text.
  std::weak_ptr<const void> PointsTextLife_;
};

}  // namespace wv
