// The program's own modal message box: a small SDL window drawn with our canvas and
// font, so it needs nothing a desktop may lack (no X core fonts, no helper program).
// The game calls MessageBoxA.
#pragma once
#include <string>
#include <vector>

#include "platform/system/Types.h"

namespace platform {

class TBitmap;

namespace desktop {

// Where the parts of a box go, in the box's own pixels.
struct TLayout {
  int Width = 0;
  int Height = 0;
  std::vector<std::string> Lines;
  int LineHeight = 0;
  TRect Text;  // the first line's top-left corner, the lines below it
  TRect Ok;    // the button
};

TLayout Lay(const std::string& Text);
// The box's face: text and OK button, the button sunk while Pressed.
void PaintFace(TBitmap& Face, const TLayout& Layout, bool Pressed);

// Shows the box until OK, Return, Esc or the window's close closes it, or a quit
// request (SIGTERM, SIGINT) arrives; a quit request is handed back to the event queue so
// the program ends as it would without the box. Input meant for the program's other
// windows while the box is open is dropped. False when no box can be shown (no display,
// or a driver that shows nothing).
bool Show(const std::string& Text, const std::string& Caption);

}  // namespace desktop
}  // namespace platform
