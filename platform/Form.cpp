/*
 * Keeps the logical screen size and the cursor's show count, and paints a form into its own frame
 * bitmap. PaintFrame fits the bitmap to the form, erases it unless the painting covers it all,
 * then calls FormPaint; PaintedAreas reports what that touched.
 */
#include "platform/Form.h"

#include "platform/Backend.h"
#include "platform/Dialogs.h"

namespace platform {
namespace {
int ScreenW = 1024;
int ScreenH = 768;
int CursorShowCount = 0;
}  // namespace

namespace backend {
void SetScreenSize(int Width, int Height) {
  ScreenW = Width;
  ScreenH = Height;
}
int CursorCount() { return CursorShowCount; }
}  // namespace backend

int ScreenWidth() { return ScreenW; }
int ScreenHeight() { return ScreenH; }

int ShowCursor(bool Show) {
  CursorShowCount += Show ? 1 : -1;
  return CursorShowCount;
}

// Calls are counted, not switched: two hides need two shows before the cursor is back.
bool SystemCursorHidden() { return CursorShowCount < 0; }

void ReportEventError(const char* What) { MessageBoxA(nullptr, What, "Wispvire", MB_OK); }

TForm::TForm() { Frame_.Canvas().BrushColor = Color; }
TForm::~TForm() = default;

void TForm::SetWidth(int Value) {
  Width_ = Value;
}

void TForm::SetHeight(int Value) {
  Height_ = Value;
}

std::vector<TRect> TForm::PaintedAreas() const {
  if (Erased_) return {ClientRect()};
  return FormPaintedAreas();
}

void TForm::PaintFrame() {
  ResizeFrame();
  Erased_ = !PaintCoversFrame();
  if (!Erased_) {
    FormPaint();
    return;
  }
  // The erase borrows the brush and puts it back, so FormPaint finds the colour it last left
  // there.
  const TColor Brush = Frame_.Canvas().BrushColor;
  Frame_.Canvas().BrushColor = Color;
  Frame_.Canvas().FillRect(ClientRect());
  Frame_.Canvas().BrushColor = Brush;
  FormPaint();
}

void TForm::ResizeFrame() {
  if (Frame_.Width() != Width_ || Frame_.Height() != Height_) Frame_.SetSize(Width_, Height_);
}

}  // namespace platform
