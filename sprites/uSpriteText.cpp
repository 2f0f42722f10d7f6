#include "sprites/uSpriteText.h"

namespace wv {

namespace {

// A blank bitmap exactly as large as Text in the canvas's default font.
TBitmap BoxFor(const std::string& Text) {
  TBitmap Box;
  const int Width = Box.Canvas().TextWidth(Text);
  const int Height = Box.Canvas().TextHeight(Text);
  Box.SetSize(Width, Height);
  return Box;
}

}  // namespace

TSpriteText::TSpriteText(const std::string& NewText, int32_t NewX, int32_t NewY, TColor NewColor)
    : TSpriteText(NewColor, BoxFor(NewText)) {
  SetText(NewText);
  SetPosition(NewX, NewY);
}

TSpriteText::TSpriteText(TColor NewColor, const TBitmap& Box)
    : TSprite(Box, Box.Width(), Box.Height()), Color(NewColor) {}

void TSpriteText::SetText(const std::string& NewText) {
  Text = NewText;
  TCanvas& Box = Sheet.Canvas();
  Box.BrushColor = Color;
  Box.FillRect(Box.ClipRect());
  Box.TextOut(0, 0, Text);
}

}  // namespace wv
