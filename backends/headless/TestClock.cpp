/*
 * Derives the performance counter from the millisecond clock, so both advance in step.
 */
#include "backends/headless/TestClock.h"

namespace platform {

bool TTestClock::PerformanceCounter(int64_t& Count) {
  if (!HasPerformanceCounter) return false;
  Count = int64_t(Now_) * 1000000;  // nanoseconds
  return true;
}

}  // namespace platform
