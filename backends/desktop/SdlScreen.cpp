#include "backends/desktop/SdlScreen.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/canvas/Redraw.h"
#include "platform/canvas/Scale.h"
#include "platform/host/Form.h"

namespace platform::desktop {

namespace {

// R in window pixels, each logical pixel being S of them.
TRect Scaled(const TRect& R, int S) {
  return TRect{R.Left * S, R.Top * S, R.Right * S, R.Bottom * S};
}

SDL_Rect ToSdl(const TRect& R) {
  return SDL_Rect{R.Left, R.Top, R.Width(), R.Height()};
}

}  // namespace

TSdlScreen::~TSdlScreen() {
  Shared_.reset();  // before its window
  if (Texture_) SDL_DestroyTexture(Texture_);
  if (Renderer_) SDL_DestroyRenderer(Renderer_);
  if (Window_) SDL_DestroyWindow(Window_);
}

namespace {

// On X11, SDL gives the window surface to an OpenGL texture whenever an OpenGL driver exists,
// even Mesa's software one, whose threads then take a core redrawing the whole window every
// paint; X shared memory sends only the changed rectangles. (Set at normal priority, so
// SDL_FRAMEBUFFER_ACCELERATION in the environment still decides.)
void PreferSharedMemory() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (Driver != nullptr && std::strcmp(Driver, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
}

// Smaller than this, a window shows too little of the game to aim in.
constexpr int kMinWindowWidth = 480;
constexpr int kMinWindowHeight = 270;

}  // namespace

bool TSdlScreen::Open(const std::string& Caption, int Width, int Height, bool FullScreen) {
  PreferSharedMemory();
  const uint32_t Flags = FullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS : 0;
  SDL_DisplayMode Mode;
  if (FullScreen && SDL_GetDesktopDisplayMode(0, &Mode) == 0) {
    // Asked for at the desktop's own size: without a window manager X11 keeps the size
    // asked for, whatever the full-screen flag says.
    Width = Mode.w;
    Height = Mode.h;
  }
  // A smaller window opens in the middle of the screen, where it stays.
  const int Where =
      FullScreen ? int(SDL_WINDOWPOS_UNDEFINED_DISPLAY(0)) : int(SDL_WINDOWPOS_CENTERED_DISPLAY(0));
  Window_ = SDL_CreateWindow(Caption.c_str(), Where, Where, Width, Height, Flags);
  FullScreen_ = FullScreen;
  return Window_ != nullptr;
}

bool TSdlScreen::OpenResizable(const std::string& Caption, const TWindowPlace& Place) {
  PreferSharedMemory();
  Window_ = SDL_CreateWindow(Caption.c_str(), Place.Left, Place.Top, Place.Width, Place.Height,
                             SDL_WINDOW_RESIZABLE);
  if (Window_ == nullptr) return false;
  SDL_SetWindowMinimumSize(Window_, kMinWindowWidth, kMinWindowHeight);
  FullScreen_ = false;
  return true;
}

void TSdlScreen::SetFullScreen(bool FullScreen, const TWindowPlace& Place) {
  if (FullScreen == FullScreen_) return;
  FullScreen_ = FullScreen;
  Whole_ = true;
  if (FullScreen) {
    SDL_Rect Screen{};
    SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(Window_)), &Screen);
    // Placed over the screen first: without a window manager X11 keeps the window's own
    // size and place, whatever the full-screen flag says.
    SDL_SetWindowResizable(Window_, SDL_FALSE);
    SDL_SetWindowBordered(Window_, SDL_FALSE);
    SDL_SetWindowPosition(Window_, Screen.x, Screen.y);
    SDL_SetWindowSize(Window_, Screen.w, Screen.h);
    SDL_SetWindowFullscreen(Window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  SDL_SetWindowFullscreen(Window_, 0);
  SDL_SetWindowBordered(Window_, SDL_TRUE);
  SDL_SetWindowResizable(Window_, SDL_TRUE);
  SDL_SetWindowMinimumSize(Window_, kMinWindowWidth, kMinWindowHeight);
  SDL_SetWindowSize(Window_, Place.Width, Place.Height);
  SDL_SetWindowPosition(Window_, Place.Left, Place.Top);
}

TWindowPlace TSdlScreen::Place() const {
  TWindowPlace Place;
  SDL_GetWindowPosition(Window_, &Place.Left, &Place.Top);
  SDL_GetWindowSize(Window_, &Place.Width, &Place.Height);
  return Place;
}

TPoint TSdlScreen::ToFrame(int X, int Y) const {
  int W = 0;
  int H = 0;
  SDL_GetWindowSizeInPixels(Window_, &W, &H);
  // The frame shown, which keeps its size until the game's next scene after a change of screen.
  return FitFrame(ShownW_ > 0 ? ShownW_ : ScreenWidth(), ShownH_ > 0 ? ShownH_ : ScreenHeight(), W,
                  H)
      .ToFrame(X, Y);
}

void TSdlScreen::Present(TBitmap& Frame, const std::vector<TRect>& Changed) {
  if (Frame.Empty()) return;
  ShownW_ = Frame.Width();
  ShownH_ = Frame.Height();
  if (Renderer_ == nullptr && PresentToSharedImage(Frame, Changed)) return;
  if (Renderer_ == nullptr && PresentToSurface(Frame, Changed)) return;
  PresentWithRenderer(Frame, Changed);
}

std::vector<TRect> TSdlScreen::AreasToSend(const TBitmap& Frame, const std::vector<TRect>& Changed,
                                           const void* Target) {
  const bool Same =
      !Whole_ && Target == LastTarget_ && LastW_ == Frame.Width() && LastH_ == Frame.Height();
  Whole_ = false;
  LastTarget_ = Target;
  LastW_ = Frame.Width();
  LastH_ = Frame.Height();
  return AreasToShow(Changed, Frame.Width(), Frame.Height(), !Same);
}

std::vector<TRect> TSdlScreen::DrawFitted(const TBitmap& Frame, const std::vector<TRect>& Changed,
                                          const TFit& Fit, const void* Target, int Width,
                                          int Height, void* Pixels, int Pitch) {
  return platform::DrawFitted(Frame, AreasToSend(Frame, Changed, Target), Fit, Width, Height,
                              Pixels, Pitch);
}

bool TSdlScreen::PresentToSharedImage(TBitmap& Frame, const std::vector<TRect>& Changed) {
  int W = 0;
  int H = 0;
  SDL_GetWindowSizeInPixels(Window_, &W, &H);
  const TFit Fit = FitFrame(Frame.Width(), Frame.Height(), W, H);
  // The screen's own layout: the frame in S x S blocks from the corner, the server
  // enlarging an image of the frame's size. Any other is drawn fitted, pixel for pixel.
  const bool Blocks =
      Fit.Whole > 0 && W / Fit.Whole == Frame.Width() && H / Fit.Whole == Frame.Height();
  const int WantedScale = Blocks ? Fit.Whole : 1;
  if (!SharedTried_ ||
      (Shared_ && (W != SharedForW_ || H != SharedForH_ || WantedScale != SharedForScale_))) {
    SharedTried_ = true;
    SharedForW_ = W;
    SharedForH_ = H;
    SharedForScale_ = WantedScale;
    Shared_.reset();
    Shared_ = TXShmImage::Open(Window_, WantedScale);
    // A server that cannot enlarge the frame gets every pixel of the window from us.
    if (!Shared_ && WantedScale > 1) Shared_ = TXShmImage::Open(Window_, 1);
    Whole_ = true;
  }
  if (!Shared_) return false;
  if (!Blocks) {
    if (Shared_->Width() != W || Shared_->Height() != H) return false;
    const std::vector<TRect> Shown =
        DrawFitted(Frame, Changed, Fit, Shared_.get(), W, H, Shared_->Pixels(), Shared_->Pitch());
    if (!Shown.empty()) Shared_->Show(Shown);
    return true;
  }
  const int CopyScale = Fit.Whole / Shared_->Scale();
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
  const TFit Fit = FitFrame(Frame.Width(), Frame.Height(), Target->w, Target->h);
  const bool OurFormat = Target->format->format == SDL_PIXELFORMAT_RGB888 ||
                         Target->format->format == SDL_PIXELFORMAT_ARGB8888;
  // A screen not a multiple of the scale keeps a strip of less than S pixels unused.
  const bool Blocks = Fit.Whole > 0 && Target->w / Fit.Whole == Frame.Width() &&
                      Target->h / Fit.Whole == Frame.Height();
  if (!OurFormat) {
    // Another format: SDL converts and scales the whole frame while copying.
    Whole_ = true;
    SDL_Surface* Source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<TPixel*>(Frame.Pixels()), Frame.Width(), Frame.Height(), 32,
        Frame.Width() * int(sizeof(TPixel)), SDL_PIXELFORMAT_RGB888);
    if (Source == nullptr) return false;
    SDL_FillRect(Target, nullptr, 0);
    SDL_Rect Shown = ToSdl(Fit.Shown);
    SDL_BlitScaled(Source, nullptr, Target, &Shown);
    SDL_FreeSurface(Source);
    return SDL_UpdateWindowSurface(Window_) == 0;
  }
  if (SDL_MUSTLOCK(Target)) SDL_LockSurface(Target);
  std::vector<TRect> Shown;
  if (Blocks) {
    Shown = AreasToSend(Frame, Changed, Target);
    for (TRect& Area : Shown) {
      CopyScaled(Frame, Area, Fit.Whole, Target->pixels, Target->pitch);
      Area = Scaled(Area, Fit.Whole);
    }
  } else {
    Shown = DrawFitted(Frame, Changed, Fit, Target, Target->w, Target->h, Target->pixels,
                       Target->pitch);
  }
  if (SDL_MUSTLOCK(Target)) SDL_UnlockSurface(Target);
  if (Shown.empty()) return true;
  std::vector<SDL_Rect> Rects;
  Rects.reserve(Shown.size());
  for (const TRect& Area : Shown) Rects.push_back(ToSdl(Area));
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
  }
  int W = 0;
  int H = 0;
  SDL_GetRendererOutputSize(Renderer_, &W, &H);
  const TFit Fit = FitFrame(Frame.Width(), Frame.Height(), W, H);
  // The renderer stretches the logical frame over the window: each pixel a block, or
  // smoothed where the window is smaller than the frame.
  SDL_SetTextureScaleMode(Texture_, Fit.Whole > 0 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  // The texture keeps what it was given; the renderer redraws the window from it.
  for (const TRect& Area : AreasToSend(Frame, Changed, Texture_)) {
    const SDL_Rect R = ToSdl(Area);
    SDL_UpdateTexture(Texture_, &R, Frame.ScanLine(Area.Top) + Area.Left,
                      Frame.Width() * int(sizeof(TPixel)));
  }
  const SDL_Rect Shown = ToSdl(Fit.Shown);
  SDL_SetRenderDrawColor(Renderer_, 0, 0, 0, 255);
  SDL_RenderClear(Renderer_);
  SDL_RenderCopy(Renderer_, Texture_, nullptr, &Shown);
  SDL_RenderPresent(Renderer_);
}

}  // namespace platform::desktop
