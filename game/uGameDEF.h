// Definitions shared by the whole game: states, sprite Ids, kinds, and the random
// generator whose seed a test can set, so that a run replays exactly from its inputs.
#pragma once
#include <cstdint>

namespace wv {

// The game state, the form's State.
enum TGameState : uint8_t {
  gsNone = 0,
  gsRoundIntro = 1,
  gsWaveResult = 2,
  gsMenu = 3,
  gsShooting = 4,
  gsGameOver = 5,
};

// Ids by which groups of sprites are found again in the engine's list.
constexpr int32_t idRoundMarker = 5555;  // kill gauge slots and kill markers
constexpr int32_t idShotIcon = 5556;     // shot icons

// The kinds of message sign.
enum TSignKind : uint8_t { skRound = 0, skFlyAway = 1, skGameOver = 2, skPerfect = 3 };

// The kinds of duck.
enum TDuckKind : uint8_t { dkBlue = 0, dkBlack = 1, dkBrown = 2 };

// The dog's states.
enum TDogState : uint8_t {
  dsSniff = 0,
  dsWalk = 1,
  dsJump = 2,
  dsOneDuck = 3,
  dsTwoDucks = 4,
  dsLaugh = 5,
};

// The generator's state: 0 when the program starts.
extern uint32_t RandSeed;
// An integer from 0 to N - 1 from a 32-bit linear congruential generator.
int32_t Random(int32_t N);
// Reseeds from the low 32 bits of the high-resolution counter, or from the tick
// count where there is none.
void Randomize();

}  // namespace wv
