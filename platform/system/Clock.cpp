#include "platform/system/Clock.h"

#include <chrono>

namespace platform {
namespace {

// The system's monotonic clock, shifted so that the tick count is already large when
// the program starts, as a count since the machine's start would be.
class TSystemClock : public IClockSource {
 public:
  uint64_t Milliseconds() override {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) +
           kBootOffsetMs;
  }
  bool PerformanceCounter(int64_t& Count) override {
    Count = std::chrono::steady_clock::now().time_since_epoch().count();
    return true;
  }

 private:
  static constexpr uint64_t kBootOffsetMs = 3600000;
};

TSystemClock SystemClock;
IClockSource* Source = &SystemClock;

}  // namespace

uint32_t GetTickCount() {
  return uint32_t(Source->Milliseconds());
}

bool QueryPerformanceCounter(int64_t& Count) {
  return Source->PerformanceCounter(Count);
}

void SetClockSource(IClockSource* NewSource) {
  Source = NewSource ? NewSource : &SystemClock;
}

}  // namespace platform
