// A sprite whose one frame is a box holding one line of text. The box takes its
// size from the text given at creation and keeps it; later texts are written into
// the same box from its left edge, cut at its right edge.
#pragma once
#include <string>

#include "engine/uSprite.h"

namespace wv {

class TSpriteText : public TSprite {
 public:
  TSpriteText(const std::string& Text, int32_t X, int32_t Y, TColor Color);

  // Fills the whole box with Color and writes Text at its top-left corner.
  void SetText(const std::string& NewText);

  std::string Text;
  TColor Color = platform::clWhite;

 private:
  // One frame as large as Box, a blank bitmap sized to the creation text.
  TSpriteText(TColor NewColor, const TBitmap& Box);
};

}  // namespace wv
