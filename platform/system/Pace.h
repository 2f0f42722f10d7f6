// Counts the loop's ticks and paints for measuring from outside: with WISPVIRE_PACE=1 the
// program prints, about once a second, the totals so far with the moment they were taken
// (CLOCK_MONOTONIC nanoseconds), as "pace <ns> ticks <n> paints <n>".
#pragma once
#include <cstdint>

namespace platform {

class TPaceReport {
 public:
  TPaceReport();
  void Tick();
  void Paint();

 private:
  void PrintWhenDue();
  bool On_ = false;
  uint64_t Ticks_ = 0;
  uint64_t Paints_ = 0;
  int64_t DueNs_ = 0;
};

}  // namespace platform
