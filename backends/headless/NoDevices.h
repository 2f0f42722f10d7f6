// What the headless backend was asked to show, for tests: it has no window, so the cursor
// the loop asks for is only recorded.
#pragma once

namespace platform {

struct TCursorRecord {
  bool Visible = true;
  int Changes = 0;  // calls so far
};

namespace headless {
const TCursorRecord& CursorRecord();
}  // namespace headless

}  // namespace platform
