/*
 * Shows pixels in an X11 window through memory shared with the X server, so that frame data need
 * not travel over the connection. Open checks the window, the pixel layout and the segment in
 * turn, and returns null at the first step that fails, while TX11 releases whatever was already
 * obtained. After that, Show asks the server to copy rectangles of the shared image into the
 * window.
 */
#include "platform/XShmImage.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace platform {

struct TXShmImage::TX11 {
  Display* Connection = nullptr;
  ::Window Target = 0;
  GC Context = nullptr;
  XImage* Image = nullptr;
  XShmSegmentInfo Segment{};
  bool Attached = false;

  // Also runs for a half-built object, hence the test before each release. Connection comes from
  // SDL and is not closed here, but it must still be open at this point.
  ~TX11() {
    if (Attached) XShmDetach(Connection, &Segment);
    if (Image != nullptr) {
      Image->data = nullptr;  // the segment's, not Xlib's to free
      XDestroyImage(Image);
    }
    if (Context != nullptr) XFreeGC(Connection, Context);
  }
};

namespace {

bool AttachFailed = false;

int NoteAttachError(Display* /*Connection*/, XErrorEvent* /*Error*/) {
  AttachFailed = true;
  return 0;
}

// The server refuses a segment it cannot map (another machine, another user's memory):
// that is an X error, which would otherwise end the program.
bool AttachToServer(Display* Connection, XShmSegmentInfo& Segment) {
  // Errors of earlier requests reach the old handler here, so they are not mistaken for a refused
  // attach. The second sync waits for the server's verdict while NoteAttachError is still
  // installed.
  XSync(Connection, False);
  AttachFailed = false;
  const auto Previous = XSetErrorHandler(NoteAttachError);
  const Bool Sent = XShmAttach(Connection, &Segment);
  XSync(Connection, False);
  XSetErrorHandler(Previous);
  return Sent && !AttachFailed;
}

bool IsXrgb8888(const XWindowAttributes& Attributes) {
  const Visual* V = Attributes.visual;
  return V != nullptr && V->red_mask == 0xFF0000 && V->green_mask == 0xFF00 &&
         V->blue_mask == 0xFF && (Attributes.depth == 24 || Attributes.depth == 32);
}

}  // namespace

std::unique_ptr<TXShmImage> TXShmImage::Open(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (Window == nullptr || !SDL_GetWindowWMInfo(Window, &Info) ||
      Info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  auto X = std::make_unique<TX11>();
  X->Connection = Info.info.x11.display;
  X->Target = Info.info.x11.window;
  XWindowAttributes Attributes;
  if (!XShmQueryExtension(X->Connection) ||
      XGetWindowAttributes(X->Connection, X->Target, &Attributes) == 0 ||
      !IsXrgb8888(Attributes)) {
    return nullptr;
  }
  X->Image = XShmCreateImage(X->Connection, Attributes.visual, unsigned(Attributes.depth),
                             ZPixmap, nullptr, &X->Segment, unsigned(Attributes.width),
                             unsigned(Attributes.height));
  if (X->Image == nullptr) return nullptr;
  const XImage& Image = *X->Image;
  // Rows must have no padding, so that pixel (x, y) is word y * width + x: a width of 100 needs
  // exactly 400 bytes per line.
  if (Image.bits_per_pixel != 32 || Image.byte_order != LSBFirst ||
      Image.bytes_per_line != Image.width * 4) {
    return nullptr;
  }
  // Readable and writable by our own user only: the server checks the client's user.
  X->Segment.shmid = shmget(IPC_PRIVATE, size_t(Image.bytes_per_line) * size_t(Image.height),
                            IPC_CREAT | 0600);
  if (X->Segment.shmid < 0) return nullptr;
  void* const Address = shmat(X->Segment.shmid, nullptr, 0);
  if (Address == reinterpret_cast<void*>(-1)) {
    // A System V segment outlives its process unless removed, and the removal further down is not
    // reached from here.
    shmctl(X->Segment.shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  // The memory stays mapped until the last copy of this pointer goes, independently of TX11.
  std::shared_ptr<void> Mapping(Address, [](void* A) { shmdt(A); });
  X->Segment.shmaddr = X->Image->data = static_cast<char*>(Address);
  X->Segment.readOnly = False;
  X->Attached = AttachToServer(X->Connection, X->Segment);
  // Marked for removal now: the system frees it once we and the server have let it go.
  shmctl(X->Segment.shmid, IPC_RMID, nullptr);
  if (!X->Attached) return nullptr;
  X->Context = XCreateGC(X->Connection, X->Target, 0, nullptr);
  if (X->Context == nullptr) return nullptr;
  return std::unique_ptr<TXShmImage>(new TXShmImage(std::move(X), std::move(Mapping)));
}

// The later initialisers read X_ and Mapping_, since the parameters are already moved from; the
// class must therefore declare those two members first.
TXShmImage::TXShmImage(std::unique_ptr<TX11> X, std::shared_ptr<void> Mapping)
    : X_(std::move(X)),
      Mapping_(std::move(Mapping)),
      Pixels_(static_cast<uint32_t*>(Mapping_.get())),
      Width_(X_->Image->width),
      Height_(X_->Image->height) {}

TXShmImage::~TXShmImage() = default;

void TXShmImage::Show(const std::vector<TRect>& Areas) {
  for (const TRect& A : Areas) {
    // Source and target corners are the same, as the image has the size the window had in Open.
    // False requests no completion event, and XFlush sends the requests without waiting for them
    // to be carried out.
    XShmPutImage(X_->Connection, X_->Target, X_->Context, X_->Image, A.Left, A.Top, A.Left,
                 A.Top, unsigned(A.Width()), unsigned(A.Height()), False);
  }
  XFlush(X_->Connection);
}

}  // namespace platform
