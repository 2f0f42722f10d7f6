#include "platform/host/Form.h"

#include "platform/canvas/Redraw.h"
#include "platform/system/Dialogs.h"

namespace platform {
namespace {
int ScreenW = 1024;
int ScreenH = 768;
int CursorShowCount = 0;
}  // namespace

namespace called_by_backends {
void SetScreenSize(int Width, int Height) {
  ScreenW = Width;
  ScreenH = Height;
}
int CursorCount() {
  return CursorShowCount;
}
}  // namespace called_by_backends

int ScreenWidth() {
  return ScreenW;
}
int ScreenHeight() {
  return ScreenH;
}

int ShowCursor(bool Show) {
  CursorShowCount += Show ? 1 : -1;
  return CursorShowCount;
}

bool SystemCursorHidden() {
  return CursorShowCount < 0;
}

// The frame's canvas is reached without Frame_.Canvas(), which counts as a change of the
// frame and would make every paint a whole one.
TForm::TForm() : FrameCanvas_(Frame_.Canvas()) {
  FrameCanvas_.BrushColor = Color;
}
TForm::~TForm() = default;

void TForm::SetWidth(int Value) {
  Width_ = Value;
}

void TForm::SetHeight(int Value) {
  Height_ = Value;
}

const std::vector<TRect>& TForm::PaintedAreas() {
  return FrameCanvas_.Recorder().Painted();
}

void TForm::PaintFrame() {
  ResizeFrame();
  TFrameRecorder::TFrame Paint = FrameCanvas_.Recorder().Begin();
  const TColor Brush = FrameCanvas_.BrushColor;
  FrameCanvas_.BrushColor = Color;
  FrameCanvas_.FillRect(ClientRect());
  FrameCanvas_.BrushColor = Brush;
  FormPaint();
  Paint.Finish();
}

void TForm::ResizeFrame() {
  if (Frame_.Width() != Width_ || Frame_.Height() != Height_) Frame_.SetSize(Width_, Height_);
}

}  // namespace platform
