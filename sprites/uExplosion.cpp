/*
 * Drives a shot's flash from its animation frame: each Draw sets the alpha, updates the cursor and
 * its own lifetime, then paints.
 */
#include "sprites/uExplosion.h"

#include <cmath>

#include "game/uCursor.h"
#include "game/uGameDEF.h"

namespace wv {

TExplosion::TExplosion(uint8_t NewKind, int32_t NewX, int32_t NewY)
    : TSprite(media::Explosion.FileName, media::Explosion.FrameWidth,
              media::Explosion.FrameHeight) {
  SetKind(NewKind);
  SetPosition(NewX, NewY);
  SetZ(500);
  if (GameCursor != nullptr) GameCursor->ShotActive = true;
}

void TExplosion::SetKind(uint8_t NewKind) {
  Kind = NewKind;
  // Other kinds get no animation or sound here.
  if (Kind != 0) return;
  SetAnimationWithSound(0, 14, 1, 1, false, media::ShotSound, false);
}

void TExplosion::Fade() {
  // With frames 0 to 14, frame 14 gives alpha 0.
  const long double Step = 255.0L / static_cast<long double>(LastFrame - FirstFrame);
  // Halves round to even: frame 7 gives exactly 127.5, hence 128.
  const auto Faded = static_cast<int64_t>(std::nearbyintl(Step * Frame));
  SetAlpha(static_cast<uint8_t>((255 - Faded) & 0xFF));
}

void TExplosion::CheckDone() {
  // Already true at the first frame, so the first Draw ends the shot.
  if (Frame > FirstFrame - 1 && GameCursor != nullptr) GameCursor->ShotActive = false;
  // Hidden but kept alive until the sound stops.
  if (Frame > LastFrame - 1) Hide();
  if (Sound->IsStopped()) Kill();
}

void TExplosion::Draw() {
  Fade();
  CheckDone();
  TSprite::Draw();
}

}  // namespace wv
