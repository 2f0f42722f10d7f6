// A clock that tests advance themselves, for hosts whose time is the caller's.
#pragma once
#include <cstdint>

#include "platform/system/Clock.h"

namespace platform {

// A clock that only moves when the test advances it.
class TTestClock : public IClockSource {
 public:
  explicit TTestClock(uint64_t StartMs = 1000000) : Now_(StartMs) {}
  uint64_t Milliseconds() override { return Now_; }
  bool PerformanceCounter(int64_t& Count) override;
  void Advance(uint64_t Ms) { Now_ += Ms; }
  void Set(uint64_t Ms) { Now_ = Ms; }
  bool HasPerformanceCounter = true;

 private:
  uint64_t Now_;
};

}  // namespace platform
