#include "actors/uDog.h"

#include "game/uMain.h"

namespace wv {

namespace {

// How one state sets the dog up. Sound null: no animation sound of its own, the
// running one plays on.
struct TDogLook {
  int32_t Z;
  float Speed;
  float Heading;
  int32_t FirstFrame;
  int32_t LastFrame;
  int32_t AnimDelay;
  bool PingPong;
  const char* Sound;
};

// By state: dsSniff, dsWalk, dsJump, dsOneDuck, dsTwoDucks, dsLaugh.
constexpr TDogLook DogLooks[] = {
    {7, 0, 0, 3, 4, 25, false, nullptr},
    {7, 1, 0, 0, 3, 5, true, media::DogWalkSound},
    {7, -5, 90, 6, 8, 10, false, media::DogJumpSound},
    {3, 0, 90, 5, 5, 75, false, media::DogPickUpSound},
    {3, 0, 90, 11, 11, 75, false, media::DogPickUpSound},
    {3, 0, 90, 9, 10, 5, false, media::DogLaughSound},
};

// The grass row's top edge lies this far above the playfield's bottom.
constexpr int32_t GrassTopAboveBottom = 174;
// The walking dog's feet stand this far above the playfield's bottom.
constexpr int32_t WalkFeetAboveBottom = 52;

}  // namespace

TDog::TDog() : TSprite(media::Dog.FileName, media::Dog.FrameWidth, media::Dog.FrameHeight) {}

TDog::TDog(uint8_t NewState, const TRect& NewBounds) : TDog() {
  SetBounds(NewBounds);
  SetPosition(Bounds.Right / 2 - FrameWidth / 2,
              Bounds.Bottom - FrameHeight / 2 - GrassTopAboveBottom);
  SetState(NewState);
}

void TDog::SetState(uint8_t NewState) {
  State = NewState;
  if (State > dsLaugh) return;
  const TDogLook& Look = DogLooks[State];
  SetZ(Look.Z);
  if (State == dsWalk) SetPosition(0, Bounds.Bottom - FrameHeight - WalkFeetAboveBottom);
  SetMotion(0, Look.Speed);
  SetMotion(1, Look.Heading);
  if (Look.Sound == nullptr) {
    SetAnimation(Look.FirstFrame, Look.LastFrame, 1, Look.AnimDelay, Look.PingPong);
  } else {
    SetAnimationWithSound(Look.FirstFrame, Look.LastFrame, 1, Look.AnimDelay, Look.PingPong,
                          Look.Sound, false);
  }
}

void TDog::Finish() {
  Kill();
  if (DuckForm != nullptr) DuckForm->NextStep();
}

void TDog::Move() {
  switch (State) {
    case dsSniff:
      if (Frame == LastFrame && AnimCounter >= AnimDelay - 1 && Sound->IsStopped()) {
        SetState(dsJump);
      }
      break;
    case dsWalk:
      if (X > Bounds.Right / 2 - FrameWidth / 2 || Sound->IsStopped()) SetState(dsSniff);
      break;
    case dsJump:
      if (Frame == LastFrame) {
        Hide();
        if (Sound->IsStopped()) Finish();
      }
      break;
    case dsOneDuck:
    case dsTwoDucks:
    case dsLaugh:
      if (Sound->IsStopped()) Finish();
      break;
    default:
      break;
  }
  TSprite::Move();
}

}  // namespace wv
