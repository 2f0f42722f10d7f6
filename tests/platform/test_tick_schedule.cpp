// The host loop's timer: a late tick keeps the schedule, a long stall is dropped, and a
// restart or a return from away leaves nothing to catch up.
#include <gtest/gtest.h>

#include "platform/host/TickSchedule.h"

namespace platform {
namespace {

TEST(TickSchedule, LateTicksKeepTheScheduleAndALongStallIsDropped) {
  TTickSchedule Ticks(1000);
  EXPECT_EQ(Ticks.WaitMs(1000), 15u);
  EXPECT_FALSE(Ticks.TakeDue(1014));
  EXPECT_TRUE(Ticks.TakeDue(1020));  // 5 ms late: the next is still due at 1030
  EXPECT_EQ(Ticks.WaitMs(1020), 10u);
  EXPECT_TRUE(Ticks.TakeDue(1040));  // late again: the one of 1045 comes at once
  EXPECT_TRUE(Ticks.TakeDue(1046));
  EXPECT_FALSE(Ticks.TakeDue(1046));
  // A stall of many periods gives one tick, then the schedule starts over from there.
  EXPECT_TRUE(Ticks.TakeDue(2000));
  EXPECT_FALSE(Ticks.TakeDue(2000));
  EXPECT_EQ(Ticks.WaitMs(2000), 15u);
}

TEST(TickSchedule, ARestartLeavesNothingToCatchUp) {
  TTickSchedule Ticks(1000);
  Ticks.Restart(5000);
  EXPECT_FALSE(Ticks.TakeDue(5014));
  EXPECT_TRUE(Ticks.TakeDue(5015));
}

TEST(TickSchedule, NoTickIsDueWhileAwayAndNoneIsCaughtUpAfter) {
  TTickSchedule Ticks(1000);
  EXPECT_FALSE(Ticks.SetAway(false, 1000)) << "already present";
  EXPECT_TRUE(Ticks.SetAway(true, 1010));
  EXPECT_FALSE(Ticks.SetAway(true, 1020)) << "already away";
  EXPECT_TRUE(Ticks.Away());
  EXPECT_FALSE(Ticks.TakeDue(1020));
  EXPECT_FALSE(Ticks.TakeDue(9000));
  EXPECT_TRUE(Ticks.SetAway(false, 9000));
  EXPECT_FALSE(Ticks.TakeDue(9014));
  EXPECT_TRUE(Ticks.TakeDue(9015));
  EXPECT_FALSE(Ticks.TakeDue(9015));
}

}  // namespace
}  // namespace platform
