// A picture in memory shared with the X server, shown on one X11 window. SDL's window
// surface on X11 does the same, but waits for the server's answer (XSync) after every
// update, a round trip per frame; an update here only sends its requests. The server reads
// the memory when it handles a request, so a frame written before it has done so can only
// show newer pixels early, never leave older ones on the screen: every update resends all
// that changed since the one before.
//
// At a scale S above 1 the picture has the window's size divided by S, and the server
// shows each of its pixels as an S x S block (RENDER, nearest neighbour). The server then
// reads a fraction of what a picture of the window's size would cost it, which we would
// have had to fill.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/system/Types.h"

struct SDL_Window;

namespace platform::desktop {

class TXShmImage {
 public:
  // An image of the window's size in pixels divided by Scale, or nullptr where there is
  // none to share: not an X11 window, a server without MIT-SHM (a remote display), or a
  // visual other than 32-bit pixels of 8-bit red, green and blue, which our pixels are;
  // and, above scale 1, a server without RENDER or pixmaps in shared memory.
  static std::unique_ptr<TXShmImage> Open(SDL_Window* Window, int Scale);
  ~TXShmImage();
  TXShmImage(const TXShmImage&) = delete;
  TXShmImage& operator=(const TXShmImage&) = delete;

  int Width() const { return Width_; }
  int Height() const { return Height_; }
  // Rows of Width() pixels, one after the other.
  uint32_t* Pixels() const { return Pixels_; }
  // Keeps the pixels mapped, even past the image's end, for as long as it is held.
  std::shared_ptr<const void> Keeper() const { return Mapping_; }
  int Pitch() const { return Width_ * int(sizeof(uint32_t)); }
  int Scale() const { return Scale_; }
  // Shows Areas (the image's pixels) on the window.
  void Show(const std::vector<TRect>& Areas);

 private:
  struct TX11;
  TXShmImage(std::unique_ptr<TX11> X, std::shared_ptr<void> Mapping, int Scale);

  std::unique_ptr<TX11> X_;
  std::shared_ptr<void> Mapping_;
  uint32_t* Pixels_ = nullptr;
  int Width_ = 0;
  int Height_ = 0;
  int Scale_ = 1;
};

}  // namespace platform::desktop
