#include "actors/uDuck.h"

#include <cmath>
#include <string>
#include <typeinfo>

#include "engine/uStream.h"
#include "game/uCursor.h"
#include "game/uMain.h"
#include "sprites/uGround.h"
#include "sprites/uSign.h"

namespace wv {

namespace {

struct TKindRow {
  const TPictureFile& Sheet;
  int32_t FlySpeed;
  int32_t EscapeAfter;  // the blue duck draws its own
  int32_t Points;
};

constexpr TKindRow kKinds[] = {
    {media::BlueDuck, 7, 0, 50},
    {media::BlackDuck, 8, 10, 75},
    {media::BrownDuck, 10, 5, 100},
};

bool IsKnownKind(uint8_t Kind) {
  return Kind < std::size(kKinds);
}

// An unknown kind gets the plain sprite's empty sheet and no frame size.
TBitmap SheetOf(uint8_t Kind) {
  return IsKnownKind(Kind) ? LoadImageFile(kKinds[Kind].Sheet.FileName) : TBitmap();
}
int32_t FrameWidthOf(uint8_t Kind) {
  return IsKnownKind(Kind) ? kKinds[Kind].Sheet.FrameWidth : 0;
}
int32_t FrameHeightOf(uint8_t Kind) {
  return IsKnownKind(Kind) ? kKinds[Kind].Sheet.FrameHeight : 0;
}

enum class TPose : uint8_t { Flight, Hit, Fall };

// Speeds are multiples of the kind's FlySpeed; headings in degrees.
struct TDirectionRow {
  TPose Pose;
  int32_t SpeedFactor;
  int32_t Heading;
  int32_t FirstFrame;
  int32_t LastFrame;
};

constexpr TDirectionRow kDirections[] = {
    {TPose::Flight, -1, 90, 12, 14},  // dirUp
    {TPose::Flight, 1, 90, 15, 17},   // dirDown
    {TPose::Flight, 1, 0, 0, 2},      // dirRight
    {TPose::Flight, -1, 0, 3, 5},     // dirLeft
    {TPose::Flight, 1, -45, 6, 8},    // dirUpRight
    {TPose::Flight, -1, 45, 9, 11},   // dirUpLeft
    {TPose::Flight, 1, 45, 6, 8},     // dirDownRight
    {TPose::Flight, -1, -45, 9, 11},  // dirDownLeft
    {TPose::Flight, -2, 90, 12, 14},  // dirEscape
    {TPose::Hit, 0, 0, 18, 18},       // dirShotA
    {TPose::Hit, 0, 0, 23, 23},       // dirShotB
    {TPose::Fall, 2, 90, 19, 22},     // dirFalling
};

// RandomDirection's draw of 1 to 7; 0 keeps the current direction.
constexpr uint8_t kRandomPicks[8] = {dirUp,    dirUp,      dirDown,   dirLeft,
                                     dirRight, dirUpRight, dirUpLeft, dirDownRight};
// Random(4) picks of the reactions.
constexpr uint8_t kLeftOrGroundPicks[4] = {dirUp, dirDown, dirRight, dirUpRight};
constexpr uint8_t kRightPicks[4] = {dirUp, dirDown, dirLeft, dirUpLeft};
constexpr uint8_t kTopPicks[4] = {dirDown, dirDownRight, dirDownLeft, dirRight};

// Inside Moves that make one step of AirTime are those beyond this count.
constexpr int32_t kInsideTicksPerAirTime = 30;

// Points - round(Points / 10) * AirTime, halves to even, wrapping like 32-bit integers;
// a negative result is worth 5.
int32_t LoweredPoints(int32_t Points, int32_t AirTime) {
  const auto Cut = int32_t(std::nearbyint(double(Points) / 10.0));
  const auto Result = int32_t(uint32_t(Points) - uint32_t(Cut) * uint32_t(AirTime));
  return Result < 0 ? 5 : Result;
}

}  // namespace

TDuck::TDuck(uint8_t NewKind, int32_t NewX, int32_t NewY)
    : TSprite(SheetOf(NewKind), FrameWidthOf(NewKind), FrameHeightOf(NewKind)) {
  Kind = NewKind;
  if (IsKnownKind(Kind)) {
    const TKindRow& Row = kKinds[Kind];
    FlySpeed = Row.FlySpeed;
    // Drawn before the reseeding, from the generator as the caller left it.
    EscapeAfter = Kind == dkBlue ? Random(5) + 10 : Row.EscapeAfter;
    Points = Row.Points;
  }
  Randomize();
  SetPosition(NewX, NewY);
  RandomDirection();
  AirTime = 0;
  InsideTicks = 0;
  SetZ(1);
  OwnedPointsText_ = std::make_unique<TSpriteText>("X000X", 0, 0, platform::clWhite);
  PointsText = OwnedPointsText_.get();
  PointsText->Hide();
  PointsText->SetZ(5);
}

TDuck::~TDuck() {
  // Once handed over, the engine owns the text and may have freed it in the same pass
  // that frees this duck; a text never handed over goes with OwnedPointsText_.
  if (!PointsTextLife_.expired()) PointsText->Kill();
}

void TDuck::RandomDirection() {
  const int32_t Draw = Random(8);
  if (Draw != 0) SetDirection(kRandomPicks[Draw]);
}

void TDuck::SetDirection(uint8_t NewDirection) {
  Direction = NewDirection;
  if (NewDirection >= std::size(kDirections)) return;
  const TDirectionRow& Row = kDirections[NewDirection];
  SetMotion(0, float(Row.SpeedFactor * FlySpeed));
  if (Row.Pose == TPose::Hit) {
    // Keeps the heading and lets the running sound play on.
    SetAnimation(Row.FirstFrame, Row.LastFrame, 1, 10, false);
    return;
  }
  SetMotion(1, float(Row.Heading));
  SetAnimationWithSound(Row.FirstFrame, Row.LastFrame, 1, 5, true,
                        Row.Pose == TPose::Fall ? media::FallSound : media::WingBeatSound, false);
}

void TDuck::Move() {
  // Every step runs even after an earlier one has killed the duck.
  CheckCollisions();
  CheckHit();
  CheckFall();
  CheckEscape();
  TSprite::Move();
}

void TDuck::CheckCollisions() {
  if (LandsOrBounces()) return;
  ReactToEdge();
}

bool TDuck::LandsOrBounces() {
  if (List == nullptr) return false;
  const int32_t Count = List->Count();
  for (int32_t I = 0; I < Count; ++I) {
    const TSprite* Other = List->Items(I);
    if (typeid(*Other) != typeid(TGround) || !CollidesWith(*Other)) continue;
    if (Direction == dirFalling) {
      Land();
      return true;
    }
    // Touching two tiles draws twice; the last draw holds.
    SetDirection(kLeftOrGroundPicks[Random(4)]);
  }
  return false;
}

void TDuck::Land() {
  // Plays to its end after this duck is freed; the audio library releases it then.
  TBASSStream(media::LandingSound, false).PlayDetached();
  --DuckForm->DucksInFlight;
  ++DuckForm->WaveKills;
  Kill();
}

void TDuck::ReactToEdge() {
  switch (Edge) {
    case edTop:
      if (Direction == dirEscape) return;
      ++AirTime;
      SetDirection(kTopPicks[Random(4)]);
      return;
    case edBottom:
      SetDirection(dirUp);
      return;
    case edLeft:
      SetDirection(kLeftOrGroundPicks[Random(4)]);
      return;
    case edRight:
      SetDirection(kRightPicks[Random(4)]);
      return;
    default:
      FlyInside();
      return;
  }
}

void TDuck::FlyInside() {
  if (Direction == dirShotA || Direction == dirShotB || Direction == dirFalling) return;
  // The wing-beat sound sets the rhythm of the turns.
  if (Sound->IsStopped()) RandomDirection();
  if (++InsideTicks > kInsideTicksPerAirTime) {
    InsideTicks = 0;
    ++AirTime;
  }
}

void TDuck::CheckHit() {
  if (!CollidesWith(*GameCursor) || !GameCursor->ShotActive) return;
  Points = LoweredPoints(Points, AirTime);
  DuckForm->Score += Points;
  ShowPoints();
  SetDirection(Direction == dirRight || Direction == dirUpRight ? dirShotA : dirShotB);
}

void TDuck::ShowPoints() {
  PointsText->Show();
  PointsText->SetPosition(X, Y);
  PointsText->SetText(" " + std::to_string(Points) + " ");
  // The engine's list holds a sprite at most once: only the first hit hands it over.
  if (OwnedPointsText_) {
    SpriteEngine->Add(std::move(OwnedPointsText_));
    PointsTextLife_ = PointsText->LifeToken();
  }
}

void TDuck::CheckFall() {
  if (Direction == dirShotA || Direction == dirShotB) {
    if (AnimCounter >= AnimDelay - 1) SetDirection(dirFalling);
  } else if (Direction == dirEscape) {
    if (Y < Bounds.Top - 2 * FrameHeight) {
      --DuckForm->DucksInFlight;
      Kill();
    }
  }
}

void TDuck::CheckEscape() {
  if (AirTime <= EscapeAfter || Direction == dirEscape) return;
  const TRect& Area = SpriteEngine->Area;
  SpriteEngine->Add(std::make_unique<TSign>(skFlyAway, Area.Right / 2 - 64, Area.Top + 128));
  SetDirection(dirEscape);
}

}  // namespace wv
