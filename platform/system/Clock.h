// The system's clocks, with a source that tests can replace by one they advance.
#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since some fixed moment long before the game starts; 32 bits, wrapping.
uint32_t GetTickCount();
// The high-resolution counter; false when the machine has none.
bool QueryPerformanceCounter(int64_t& Count);

class IClockSource {
 public:
  virtual ~IClockSource() = default;
  virtual uint64_t Milliseconds() = 0;
  // False when there is no high-resolution counter.
  virtual bool PerformanceCounter(int64_t& Count) = 0;
};

// Replaces the clock source; nullptr restores the system's clock.
void SetClockSource(IClockSource* Source);

}  // namespace platform
