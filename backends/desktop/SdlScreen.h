// The window and the way the composed frame reaches it. On X11 the frame is drawn in
// memory shared with the server and only the changed parts are sent (XShmImage.h).
// Elsewhere, or where the server shares no memory with us, it is copied into SDL's window
// surface, or, where the window has no such surface, uploaded into a streaming texture of a
// renderer; again only the parts that changed, unless the window needs all of it again. On
// a screen of at least twice 1920 x 1080 each pixel of the frame is shown as an S x S block
// (platform/canvas/Scale.h); the frame, and every position the program sees, is logical.
// A window of another size shows the frame fitted into it (TFit): in whole blocks where it
// holds the frame, smoothed to fill it where it does not or holds it a third larger, black
// around it.
#pragma once
#include <string>
#include <vector>

#include "backends/desktop/XShmImage.h"
#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Scale.h"
#include "platform/host/Host.h"
#include "platform/system/Settings.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace platform::desktop {

class TSdlScreen : public IScreen {
 public:
  TSdlScreen() = default;
  ~TSdlScreen() override;
  TSdlScreen(const TSdlScreen&) = delete;
  TSdlScreen& operator=(const TSdlScreen&) = delete;

  // A borderless window over the whole desktop, or a plain one of Width x Height in the
  // middle of the screen.
  bool Open(const std::string& Caption, int Width, int Height, bool FullScreen = true);
  // A window with a frame, at Place, that the player can resize.
  bool OpenResizable(const std::string& Caption, const TWindowPlace& Place);
  // Between the whole screen the window is on and a resizable window at Place.
  void SetFullScreen(bool FullScreen, const TWindowPlace& Place);
  bool FullScreen() const { return FullScreen_; }
  // The window's place on the desktop, frame excluded.
  TWindowPlace Place() const;
  // Shows Frame, where it differs from the last frame shown only inside Changed. On X11
  // the frame's pixels move into the shared memory the server shows them from.
  void Present(TBitmap& Frame, const std::vector<TRect>& Changed) override;
  // The window lost what it showed (exposed, resized): the next Present sends everything.
  void ShowWholeNext() { Whole_ = true; }
  SDL_Window* Window() const { return Window_; }
  // The frame pixel under a window position (the mouse's), the nearest one outside it.
  TPoint ToFrame(int X, int Y) const;

 private:
  bool PresentToSharedImage(TBitmap& Frame, const std::vector<TRect>& Changed);
  // Draws Changed (the whole frame and the black around it after a change of layout) where
  // Fit shows it in a picture of the window's size; the window's rectangles to show.
  std::vector<TRect> DrawFitted(const TBitmap& Frame, const std::vector<TRect>& Changed,
                                const TFit& Fit, const void* Target, int Width, int Height,
                                void* Pixels, int Pitch);
  bool PresentToSurface(const TBitmap& Frame, const std::vector<TRect>& Changed);
  void PresentWithRenderer(const TBitmap& Frame, const std::vector<TRect>& Changed);
  // Changed clipped to the frame, or the whole frame after ShowWholeNext or a new target.
  std::vector<TRect> AreasToSend(const TBitmap& Frame, const std::vector<TRect>& Changed,
                                 const void* Target);

  SDL_Window* Window_ = nullptr;
  bool FullScreen_ = false;
  std::unique_ptr<TXShmImage> Shared_;  // X11: our own image in shared memory
  bool SharedTried_ = false;
  int SharedForW_ = 0;  // the window's size when it was made
  int SharedForH_ = 0;
  int SharedForScale_ = 0;  // and the scale it was asked for
  SDL_Renderer* Renderer_ = nullptr;
  SDL_Texture* Texture_ = nullptr;
  int TextureW_ = 0;
  int TextureH_ = 0;
  bool Whole_ = true;
  int ShownW_ = 0;  // the last frame's size, 0 before the first
  int ShownH_ = 0;
  const void* LastTarget_ = nullptr;  // the surface or texture last written
  int LastW_ = 0;
  int LastH_ = 0;
};

}  // namespace platform::desktop
