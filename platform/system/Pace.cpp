/*
 * Tick and Paint each add to a running total and then let PrintWhenDue decide whether a line is
 * owed. The totals are never reset, so a reader takes differences between two lines.
 */
#include "platform/system/Pace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

constexpr int64_t kPeriodNs = 1000000000;

int64_t MonotonicNs() {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return int64_t(Now.tv_sec) * 1000000000 + Now.tv_nsec;
}

}  // namespace

TPaceReport::TPaceReport() {
  const char* Value = std::getenv("WISPVIRE_PACE");
  On_ = Value != nullptr && std::strcmp(Value, "1") == 0;
  // Due at once: the first tick or paint prints.
  DueNs_ = MonotonicNs();
}

void TPaceReport::Tick() {
  ++Ticks_;
  PrintWhenDue();
}

void TPaceReport::Paint() {
  ++Paints_;
  PrintWhenDue();
}

void TPaceReport::PrintWhenDue() {
  if (!On_) return;
  const int64_t Now = MonotonicNs();
  if (Now < DueNs_) return;
  // Counted from this print, so a long stall yields one line, not a burst.
  DueNs_ = Now + kPeriodNs;
  std::printf("pace %lld ticks %llu paints %llu\n", (long long)Now, (unsigned long long)Ticks_,
              (unsigned long long)Paints_);
  std::fflush(stdout);
}

}  // namespace platform
