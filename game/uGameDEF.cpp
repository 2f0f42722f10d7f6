/*
 * Steps the random generator: Random advances RandSeed, which Randomize or a test sets.
 */
#include "game/uGameDEF.h"

#include "platform/system/Clock.h"

namespace wv {

uint32_t RandSeed = 0;

int32_t Random(int32_t N) {
  RandSeed = RandSeed * 134775813u + 1u;
  // The high half of the product scales the state to the range: state 0x80000000 and N 10 give 5.
  return int32_t((uint64_t(RandSeed) * uint64_t(uint32_t(N))) >> 32);
}

void Randomize() {
  int64_t Counter = 0;
  RandSeed =
      platform::QueryPerformanceCounter(Counter) ? uint32_t(Counter) : platform::GetTickCount();
}

}  // namespace wv
