#include "backends/desktop/SdlScreen.h"

#include <SDL.h>

#include <cstring>
#include <utility>

#include "platform/canvas/Scale.h"

namespace platform {

namespace {

// R in window pixels, each logical pixel being S of them.
TRect Scaled(const TRect& R, int S) {
  return TRect{R.Left * S, R.Top * S, R.Right * S, R.Bottom * S};
}

SDL_Rect ToSdl(const TRect& R, int S = 1) {
  const TRect W = Scaled(R, S);
  return SDL_Rect{W.Left, W.Top, W.Width(), W.Height()};
}

}  // namespace

TSdlScreen::~TSdlScreen() {
  Shared_.reset();  // before its window
  if (Texture_) SDL_DestroyTexture(Texture_);
  if (Renderer_) SDL_DestroyRenderer(Renderer_);
  if (Window_) SDL_DestroyWindow(Window_);
}

bool TSdlScreen::Open(const std::string& Caption, int Width, int Height, bool FullScreen) {
  // On X11, SDL gives the window surface to an OpenGL texture whenever an OpenGL driver
  // exists, even Mesa's software one, whose threads then take a core redrawing the whole
  // window every paint; X shared memory sends only the changed rectangles. (Set at normal
  // priority, so SDL_FRAMEBUFFER_ACCELERATION in the environment still decides.)
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (Driver != nullptr && std::strcmp(Driver, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  const uint32_t Flags = FullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS : 0;
  SDL_DisplayMode Mode;
  if (FullScreen && SDL_GetDesktopDisplayMode(0, &Mode) == 0) {
    // Asked for at the desktop's own size: without a window manager X11 keeps the size
    // asked for, whatever the full-screen flag says.
    Scale_ = PresentationScale(Mode.w, Mode.h);
    Width = Mode.w;
    Height = Mode.h;
  }
  // A smaller window opens in the middle of the screen, where it stays.
  const int Where =
      FullScreen ? int(SDL_WINDOWPOS_UNDEFINED_DISPLAY(0)) : int(SDL_WINDOWPOS_CENTERED_DISPLAY(0));
  Window_ = SDL_CreateWindow(Caption.c_str(), Where, Where, Width, Height, Flags);
  return Window_ != nullptr;
}

void TSdlScreen::Present(TBitmap& Frame, const std::vector<TRect>& Changed) {
  if (Frame.Empty()) return;
  if (Renderer_ == nullptr && PresentToSharedImage(Frame, Changed)) return;
  if (Renderer_ == nullptr && PresentToSurface(Frame, Changed)) return;
  PresentWithRenderer(Frame, Changed);
}

std::vector<TRect> TSdlScreen::AreasToSend(const TBitmap& Frame, const std::vector<TRect>& Changed,
                                           const void* Target) {
  const TRect Whole{0, 0, Frame.Width(), Frame.Height()};
  const bool Same =
      !Whole_ && Target == LastTarget_ && LastW_ == Frame.Width() && LastH_ == Frame.Height();
  Whole_ = false;
  LastTarget_ = Target;
  LastW_ = Frame.Width();
  LastH_ = Frame.Height();
  if (!Same) return {Whole};
  std::vector<TRect> Areas;
  for (const TRect& R : Changed) {
    TRect Part;
    if (IntersectRect(Part, R, Whole)) Areas.push_back(Part);
  }
  return Areas;
}

bool TSdlScreen::PresentToSharedImage(TBitmap& Frame, const std::vector<TRect>& Changed) {
  int W = 0;
  int H = 0;
  SDL_GetWindowSizeInPixels(Window_, &W, &H);
  if (!SharedTried_ || (Shared_ && (W != SharedForW_ || H != SharedForH_))) {
    SharedTried_ = true;
    SharedForW_ = W;
    SharedForH_ = H;
    Shared_.reset();
    Shared_ = TXShmImage::Open(Window_, Scale_);
    // A server that cannot enlarge the frame gets every pixel of the window from us.
    if (!Shared_ && Scale_ > 1) Shared_ = TXShmImage::Open(Window_, 1);
    Whole_ = true;
  }
  if (!Shared_) return false;
  const int CopyScale = Scale_ / Shared_->Scale();
  if (Shared_->Width() / CopyScale != Frame.Width() ||
      Shared_->Height() / CopyScale != Frame.Height()) {
    return false;
  }
  // An image of the frame's size holds the frame itself: it is drawn where the server
  // reads it. It leaves that memory when it is resized, or copied and then written; it is
  // then moved back and sent whole.
  if (CopyScale == 1 && std::as_const(Frame).Pixels() != Shared_->Pixels()) {
    Frame.MovePixelsTo(Shared_->Pixels(), Shared_->Keeper());
    Whole_ = true;
  }
  std::vector<TRect> Shown = AreasToSend(Frame, Changed, Shared_.get());
  if (CopyScale > 1) {
    for (TRect& Area : Shown) {
      CopyScaled(Frame, Area, CopyScale, Shared_->Pixels(), Shared_->Pitch());
      Area = Scaled(Area, CopyScale);
    }
  }
  if (!Shown.empty()) Shared_->Show(Shown);
  return true;
}

bool TSdlScreen::PresentToSurface(const TBitmap& Frame, const std::vector<TRect>& Changed) {
  SDL_Surface* Target = SDL_GetWindowSurface(Window_);
  if (Target == nullptr) return false;
  // A screen not a multiple of the scale keeps a strip of less than S pixels unused.
  const bool SameLayout = Target->w / Scale_ == Frame.Width() &&
                          Target->h / Scale_ == Frame.Height() &&
                          (Target->format->format == SDL_PIXELFORMAT_RGB888 ||
                           Target->format->format == SDL_PIXELFORMAT_ARGB8888);
  if (!SameLayout) {
    // Another size or format: SDL converts and scales the whole frame while copying.
    Whole_ = true;
    SDL_Surface* Source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<TPixel*>(Frame.Pixels()), Frame.Width(), Frame.Height(), 32,
        Frame.Width() * int(sizeof(TPixel)), SDL_PIXELFORMAT_RGB888);
    if (Source == nullptr) return false;
    SDL_BlitScaled(Source, nullptr, Target, nullptr);
    SDL_FreeSurface(Source);
    return SDL_UpdateWindowSurface(Window_) == 0;
  }
  const std::vector<TRect> Areas = AreasToSend(Frame, Changed, Target);
  if (Areas.empty()) return true;
  if (SDL_MUSTLOCK(Target)) SDL_LockSurface(Target);
  for (const TRect& Area : Areas) CopyScaled(Frame, Area, Scale_, Target->pixels, Target->pitch);
  if (SDL_MUSTLOCK(Target)) SDL_UnlockSurface(Target);
  std::vector<SDL_Rect> Rects;
  Rects.reserve(Areas.size());
  for (const TRect& Area : Areas) Rects.push_back(ToSdl(Area, Scale_));
  return SDL_UpdateWindowSurfaceRects(Window_, Rects.data(), int(Rects.size())) == 0;
}

void TSdlScreen::PresentWithRenderer(const TBitmap& Frame, const std::vector<TRect>& Changed) {
  if (Renderer_ == nullptr) Renderer_ = SDL_CreateRenderer(Window_, -1, 0);
  if (Renderer_ == nullptr) return;
  if (Texture_ == nullptr || TextureW_ != Frame.Width() || TextureH_ != Frame.Height()) {
    if (Texture_) SDL_DestroyTexture(Texture_);
    // Our pixels are 0xAARRGGBB values: the renderer takes them as XRGB8888 unconverted.
    Texture_ = SDL_CreateTexture(Renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 Frame.Width(), Frame.Height());
    TextureW_ = Frame.Width();
    TextureH_ = Frame.Height();
    if (Texture_ == nullptr) return;
    // The renderer stretches the logical frame over the window: each pixel a block.
    SDL_SetTextureScaleMode(Texture_, SDL_ScaleModeNearest);
  }
  // The texture keeps what it was given; the renderer redraws the window from it.
  for (const TRect& Area : AreasToSend(Frame, Changed, Texture_)) {
    const SDL_Rect R = ToSdl(Area);
    SDL_UpdateTexture(Texture_, &R, Frame.ScanLine(Area.Top) + Area.Left,
                      Frame.Width() * int(sizeof(TPixel)));
  }
  // A screen not a multiple of the scale keeps a black strip of less than S pixels.
  const SDL_Rect Shown = ToSdl(TRect{0, 0, Frame.Width(), Frame.Height()}, Scale_);
  SDL_RenderClear(Renderer_);
  SDL_RenderCopy(Renderer_, Texture_, nullptr, &Shown);
  SDL_RenderPresent(Renderer_);
}

}  // namespace platform
