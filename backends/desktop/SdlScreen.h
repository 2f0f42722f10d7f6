// The window and the way the composed frame reaches it. On X11 the frame is drawn in
// memory shared with the server and only the changed parts are sent (XShmImage.h).
// Elsewhere, or where the server shares no memory with us, it is copied into SDL's window
// surface, or, where the window has no such surface, uploaded into a streaming texture of a
// renderer; again only the parts that changed, unless the window needs all of it again. On
// a screen of at least twice 1920 x 1080 each pixel of the frame is shown as an S x S block
// (platform/canvas/Scale.h); the frame, and every position the program sees, is logical.
#pragma once
#include <string>
#include <vector>

#include "backends/desktop/XShmImage.h"
#include "platform/canvas/Bitmap.h"
#include "platform/host/Host.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace platform {

class TSdlScreen : public IScreen {
 public:
  TSdlScreen() = default;
  ~TSdlScreen() override;
  TSdlScreen(const TSdlScreen&) = delete;
  TSdlScreen& operator=(const TSdlScreen&) = delete;

  // A borderless window over the whole desktop, or a plain one of Width x Height in the
  // middle of the screen.
  bool Open(const std::string& Caption, int Width, int Height, bool FullScreen = true);
  // Shows Frame, where it differs from the last frame shown only inside Changed. On X11
  // the frame's pixels move into the shared memory the server shows them from.
  void Present(TBitmap& Frame, const std::vector<TRect>& Changed) override;
  // The window lost what it showed (exposed, resized): the next Present sends everything.
  void ShowWholeNext() { Whole_ = true; }
  SDL_Window* Window() const { return Window_; }
  // A window coordinate (mouse) in logical pixels.
  int ToLogical(int Coordinate) const { return Coordinate / Scale_; }
  int Scale() const { return Scale_; }

 private:
  bool PresentToSharedImage(TBitmap& Frame, const std::vector<TRect>& Changed);
  bool PresentToSurface(const TBitmap& Frame, const std::vector<TRect>& Changed);
  void PresentWithRenderer(const TBitmap& Frame, const std::vector<TRect>& Changed);
  // Changed clipped to the frame, or the whole frame after ShowWholeNext or a new target.
  std::vector<TRect> AreasToSend(const TBitmap& Frame, const std::vector<TRect>& Changed,
                                 const void* Target);

  SDL_Window* Window_ = nullptr;
  int Scale_ = 1;
  std::unique_ptr<TXShmImage> Shared_;  // X11: our own image in shared memory
  bool SharedTried_ = false;
  int SharedForW_ = 0;  // the window's size when it was made
  int SharedForH_ = 0;
  SDL_Renderer* Renderer_ = nullptr;
  SDL_Texture* Texture_ = nullptr;
  int TextureW_ = 0;
  int TextureH_ = 0;
  bool Whole_ = true;
  const void* LastTarget_ = nullptr;  // the surface or texture last written
  int LastW_ = 0;
  int LastH_ = 0;
};

}  // namespace platform
