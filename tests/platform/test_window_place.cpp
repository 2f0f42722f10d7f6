// Where the window opens: a comfortable 16:9 size on any desktop, and the place kept from
// the last run unless it would leave the window where the player cannot reach it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/WindowPlace.h"

namespace platform {
namespace {

// Compares computed window places with fixed expectations, first the default for one work area,
// then the choice between a saved place and that default over a list of screens. Work areas are
// given by their edges, places by left, top, width and height.
struct TDefaultCase {
  const char* Name;
  TRect WorkArea;
  TWindowPlace Want;
};

// The tighter side takes four fifths and the other follows from 16:9, then the window is centred.
// For 1920 x 1050 the height is 840, the width 840 * 16 / 9 = 1493 and the left edge (1920 - 1493)
// / 2 = 213.
TEST(DefaultWindowPlace, SixteenByNineAtAboutFourFifthsOfTheWorkArea) {
  const TDefaultCase Cases[] = {
      {"full HD less a panel", {0, 0, 1920, 1050}, {213, 105, 1493, 840}},
      {"4K", {0, 0, 3840, 2160}, {384, 216, 3072, 1728}},
      {"a tall screen", {0, 0, 1200, 1920}, {120, 690, 960, 540}},
      {"a small screen: 1280 x 720 where it fits", {0, 0, 1366, 728}, {43, 4, 1280, 720}},
      {"smaller than 1280 x 720", {0, 0, 1024, 600}, {102, 70, 819, 460}},
      {"a second screen to the left", {-1920, 30, 0, 1110}, {-1728, 138, 1536, 864}},
  };
  for (const TDefaultCase& C : Cases) EXPECT_EQ(DefaultWindowPlace(C.WorkArea), C.Want) << C.Name;
}

struct TPlaceCase {
  const char* Name;
  TWindowPlace Saved;
  TWindowPlace Want;
};

TEST(PlaceWindow, KeepsASavedPlaceOnlyWhereThePlayerCanReachIt) {
  // Two screens side by side with different heights. The sliver case shows only the 40 rows from
  // 1400 to 1440 on the second one.
  const std::vector<TRect> Screens = {{0, 0, 1920, 1050}, {1920, 0, 4480, 1440}};
  const TWindowPlace Default{213, 105, 1493, 840};
  const TPlaceCase Cases[] = {
      {"none kept", {}, Default},
      {"on the first screen", {100, 50, 1280, 720}, {100, 50, 1280, 720}},
      {"on the second screen", {2200, 300, 1600, 900}, {2200, 300, 1600, 900}},
      {"partly off the edge", {-600, -20, 1280, 720}, {-600, -20, 1280, 720}},
      {"a screen that is gone", {5000, 100, 1280, 720}, Default},
      {"only a sliver showing", {1890, 1400, 1280, 720}, Default},
      {"larger than the screen", {0, 0, 3000, 2000}, {0, 0, 1920, 1050}},
  };
  for (const TPlaceCase& C : Cases) EXPECT_EQ(PlaceWindow(C.Saved, Screens), C.Want) << C.Name;
}

}  // namespace
}  // namespace platform
