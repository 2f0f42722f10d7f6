#include "backends/desktop/XShmImage.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>

namespace platform::desktop {

struct TXShmImage::TX11 {
  Display* Connection = nullptr;
  ::Window Target = 0;
  GC Context = nullptr;
  XImage* Image = nullptr;
  XShmSegmentInfo Segment{};
  bool Attached = false;
  // Scaled by the server: the segment as a pixmap, drawn enlarged onto the window.
  Pixmap Shared = 0;
  Picture Source = 0;
  Picture Window = 0;

  bool ScaleOnServer(const XWindowAttributes& Attributes, int S);
  void FreeScaling();

  ~TX11() {
    FreeScaling();
    if (Attached) XShmDetach(Connection, &Segment);
    if (Image != nullptr) {
      Image->data = nullptr;  // the segment's, not Xlib's to free
      XDestroyImage(Image);
    }
    if (Context != nullptr) XFreeGC(Connection, Context);
  }
};

namespace {

bool RequestFailed = false;

int NoteError(Display* /*Connection*/, XErrorEvent* /*Error*/) {
  RequestFailed = true;
  return 0;
}

// Runs Requests and waits for the server's answer: false if it refused one of them (a
// segment it cannot map, on another machine or of another user) rather than ending the
// program, as an X error otherwise would.
template <class F>
bool Accepted(Display* Connection, F&& Requests) {
  XSync(Connection, False);
  RequestFailed = false;
  const auto Previous = XSetErrorHandler(NoteError);
  const bool Sent = Requests();
  XSync(Connection, False);
  XSetErrorHandler(Previous);
  return Sent && !RequestFailed;
}

bool IsXrgb8888(const XWindowAttributes& Attributes) {
  const Visual* V = Attributes.visual;
  return V != nullptr && V->red_mask == 0xFF0000 && V->green_mask == 0xFF00 &&
         V->blue_mask == 0xFF && (Attributes.depth == 24 || Attributes.depth == 32);
}

}  // namespace

// The server enlarges the segment S times onto the window, each pixel a block (nearest
// neighbour): it reads a fraction of what it would read from a segment of the window's
// size, which we then need not fill.
bool TXShmImage::TX11::ScaleOnServer(const XWindowAttributes& Attributes, int S) {
  int Base = 0;
  int Error = 0;
  int Major = 0;
  int Minor = 0;
  Bool SharedPixmaps = False;
  if (!XRenderQueryExtension(Connection, &Base, &Error) ||
      !XShmQueryVersion(Connection, &Major, &Minor, &SharedPixmaps) || !SharedPixmaps ||
      XShmPixmapFormat(Connection) != ZPixmap) {
    return false;
  }
  XRenderPictFormat* Format = XRenderFindStandardFormat(Connection, PictStandardRGB24);
  XRenderPictFormat* WindowFormat = XRenderFindVisualFormat(Connection, Attributes.visual);
  if (Format == nullptr || WindowFormat == nullptr) return false;
  const bool Made = Accepted(Connection, [&] {
    Shared = XShmCreatePixmap(Connection, Target, Segment.shmaddr, &Segment, unsigned(Image->width),
                              unsigned(Image->height), 24);
    Source = XRenderCreatePicture(Connection, Shared, Format, 0, nullptr);
    Window = XRenderCreatePicture(Connection, Target, WindowFormat, 0, nullptr);
    const XFixed One = XDoubleToFixed(1);
    const XFixed Shrink = XDoubleToFixed(1.0 / S);
    XTransform Transform{{{Shrink, 0, 0}, {0, Shrink, 0}, {0, 0, One}}};
    XRenderSetPictureTransform(Connection, Source, &Transform);
    XRenderSetPictureFilter(Connection, Source, FilterNearest, nullptr, 0);
    return Shared != 0 && Source != 0 && Window != 0;
  });
  if (!Made) {
    // Some of them may not exist on the server: freeing those is an error to ignore too.
    Accepted(Connection, [this] {
      FreeScaling();
      return true;
    });
  }
  return Made;
}

void TXShmImage::TX11::FreeScaling() {
  if (Window != 0) XRenderFreePicture(Connection, Window);
  if (Source != 0) XRenderFreePicture(Connection, Source);
  if (Shared != 0) XFreePixmap(Connection, Shared);
  Window = Source = 0;
  Shared = 0;
}

std::unique_ptr<TXShmImage> TXShmImage::Open(SDL_Window* Window, int Scale) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (Window == nullptr || Scale < 1 || !SDL_GetWindowWMInfo(Window, &Info) ||
      Info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  auto X = std::make_unique<TX11>();
  X->Connection = Info.info.x11.display;
  X->Target = Info.info.x11.window;
  XWindowAttributes Attributes;
  if (!XShmQueryExtension(X->Connection) ||
      XGetWindowAttributes(X->Connection, X->Target, &Attributes) == 0 || !IsXrgb8888(Attributes)) {
    return nullptr;
  }
  // A window not a multiple of the scale keeps a strip of less than S pixels unused.
  X->Image = XShmCreateImage(X->Connection, Attributes.visual, unsigned(Attributes.depth), ZPixmap,
                             nullptr, &X->Segment, unsigned(Attributes.width / Scale),
                             unsigned(Attributes.height / Scale));
  if (X->Image == nullptr) return nullptr;
  const XImage& Image = *X->Image;
  if (Image.bits_per_pixel != 32 || Image.byte_order != LSBFirst ||
      Image.bytes_per_line != Image.width * 4) {
    return nullptr;
  }
  // Readable and writable by our own user only: the server checks the client's user.
  X->Segment.shmid =
      shmget(IPC_PRIVATE, size_t(Image.bytes_per_line) * size_t(Image.height), IPC_CREAT | 0600);
  if (X->Segment.shmid < 0) return nullptr;
  void* const Address = shmat(X->Segment.shmid, nullptr, 0);
  if (reinterpret_cast<intptr_t>(Address) == -1) {  // shmat's failure
    shmctl(X->Segment.shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  std::shared_ptr<void> Mapping(Address, [](void* A) { shmdt(A); });
  X->Segment.shmaddr = X->Image->data = static_cast<char*>(Address);
  X->Segment.readOnly = False;
  X->Attached = Accepted(X->Connection, [&] { return XShmAttach(X->Connection, &X->Segment); });
  // Marked for removal now: the system frees it once we and the server have let it go.
  shmctl(X->Segment.shmid, IPC_RMID, nullptr);
  if (!X->Attached) return nullptr;
  if (Scale > 1 && !X->ScaleOnServer(Attributes, Scale)) return nullptr;
  X->Context = XCreateGC(X->Connection, X->Target, 0, nullptr);
  if (X->Context == nullptr) return nullptr;
  return std::unique_ptr<TXShmImage>(new TXShmImage(std::move(X), std::move(Mapping), Scale));
}

TXShmImage::TXShmImage(std::unique_ptr<TX11> X, std::shared_ptr<void> Mapping, int Scale)
    : X_(std::move(X)),
      Mapping_(std::move(Mapping)),
      Pixels_(static_cast<uint32_t*>(Mapping_.get())),
      Width_(X_->Image->width),
      Height_(X_->Image->height),
      Scale_(Scale) {}

TXShmImage::~TXShmImage() = default;

void TXShmImage::Show(const std::vector<TRect>& Areas) {
  const int S = Scale_;
  for (const TRect& A : Areas) {
    if (S == 1) {
      XShmPutImage(X_->Connection, X_->Target, X_->Context, X_->Image, A.Left, A.Top, A.Left, A.Top,
                   unsigned(A.Width()), unsigned(A.Height()), False);
    } else {
      XRenderComposite(X_->Connection, PictOpSrc, X_->Source, 0, X_->Window, A.Left * S, A.Top * S,
                       0, 0, A.Left * S, A.Top * S, unsigned(A.Width() * S),
                       unsigned(A.Height() * S));
    }
  }
  XFlush(X_->Connection);
}

}  // namespace platform::desktop
