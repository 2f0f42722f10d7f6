#include "sprites/uSign.h"

namespace wv {

namespace {

struct TSignLook {
  int32_t Frame;
  int32_t DisplayPaints;
};

// By kind: skRound, skFlyAway, skGameOver, skPerfect.
constexpr TSignLook SignLooks[] = {{1, 350}, {0, 100}, {2, 350}, {3, 350}};

}  // namespace

TSign::TSign(uint8_t NewKind, int32_t NewX, int32_t NewY)
    : TSprite(media::Sign.FileName, media::Sign.FrameWidth, media::Sign.FrameHeight) {
  SetKind(NewKind);
  SetPosition(NewX, NewY);
  SetZ(5);
}

void TSign::SetKind(uint8_t NewKind) {
  Kind = NewKind;
  if (Kind > skPerfect) return;
  const TSignLook& Look = SignLooks[Kind];
  // The one-frame animation's counter counts the paints the sign was drawn in.
  SetAnimation(Look.Frame, Look.Frame, 1, Look.DisplayPaints, false);
}

void TSign::CheckExpired() {
  if (AnimCounter >= AnimDelay - 1) Kill();
}

void TSign::Draw() {
  CheckExpired();
  TSprite::Draw();
}

}  // namespace wv
