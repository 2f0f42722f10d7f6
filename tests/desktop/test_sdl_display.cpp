// The display as the desktop backend reads it when the window moves to another monitor:
// that display's size and the desktop's scale, over SDL's offscreen driver.
#include <gtest/gtest.h>

#include <cstdlib>

#include "backends/desktop/SdlDisplay.h"

namespace platform {
namespace {

TEST(SdlDisplay, AnotherDisplayGivesItsSizeAndTheDesktopsScale) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("GDK_SCALE", "2", 1);
  TPhysicalScreen Opened;
  ASSERT_EQ(desktop::OpenDisplay(Opened), "");
  const TPhysicalScreen Moved = desktop::DisplayScreen(0);
  EXPECT_GT(Moved.Width, 0);
  EXPECT_EQ(Moved.Width, Opened.Width);
  EXPECT_EQ(Moved.Height, Opened.Height);
  EXPECT_EQ(Moved.Scale, 2.0);
  // A display that is gone by the time the event is read: no size, so no change.
  EXPECT_EQ(desktop::DisplayScreen(99).Width, 0);
  unsetenv("GDK_SCALE");
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace platform
