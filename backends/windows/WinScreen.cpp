#include "backends/windows/WinScreen.h"

#include <utility>

#include "platform/canvas/Redraw.h"
#include "platform/canvas/Scale.h"
#include "platform/host/Form.h"

namespace platform::windows {

// A top-down 32-bit DIB section selected into a memory DC: its bytes are blue, green, red,
// unused, the layout of TPixel, so the frame's pixels live in it and are drawn in place.
struct TWinScreen::TDib {
  HDC Dc = nullptr;
  HBITMAP Bitmap = nullptr;
  HGDIOBJ Previous = nullptr;
  TPixel* Bits = nullptr;
  int Width = 0;
  int Height = 0;

  TDib(int W, int H) : Width(W), Height(H) {
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(Info.bmiHeader);
    Info.bmiHeader.biWidth = W;
    Info.bmiHeader.biHeight = -H;  // negative: the first row is the top one
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    void* Memory = nullptr;
    Dc = CreateCompatibleDC(nullptr);
    Bitmap = CreateDIBSection(Dc, &Info, DIB_RGB_COLORS, &Memory, nullptr, 0);
    Bits = static_cast<TPixel*>(Memory);
    if (Bitmap != nullptr) Previous = SelectObject(Dc, Bitmap);
  }
  ~TDib() {
    if (Previous != nullptr) SelectObject(Dc, Previous);
    if (Bitmap != nullptr) DeleteObject(Bitmap);
    if (Dc != nullptr) DeleteDC(Dc);
  }
  TDib(const TDib&) = delete;
  TDib& operator=(const TDib&) = delete;
};

std::wstring Widen(const std::string& Text) {
  if (Text.empty()) return {};
  const int Length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), int(Text.size()), nullptr, 0);
  std::wstring Wide(size_t(Length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Text.data(), int(Text.size()), Wide.data(), Length);
  return Wide;
}

SIZE TWinScreen::MonitorSize() {
  return SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

double TWinScreen::MonitorScale() {
  // The monitor's own DPI (Windows 8.1 and later, shcore.dll), else the system's, which is
  // the primary monitor's as the session began.
  constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
  constexpr double kDpiAt100 = 96;
  using TGetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  if (const HMODULE Shcore = LoadLibraryW(L"shcore.dll")) {
    // Through a pointer to a function of no parameters: the one cast GCC takes quietly.
    const auto GetDpi = reinterpret_cast<TGetDpiForMonitor>(
        reinterpret_cast<void (*)()>(GetProcAddress(Shcore, "GetDpiForMonitor")));
    UINT X = 0, Y = 0;
    const HMONITOR Primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    const bool Known = GetDpi != nullptr && GetDpi(Primary, kEffectiveDpi, &X, &Y) == S_OK && Y > 0;
    FreeLibrary(Shcore);
    if (Known) return double(Y) / kDpiAt100;
  }
  const HDC Screen = GetDC(nullptr);
  const int Dpi = GetDeviceCaps(Screen, LOGPIXELSY);
  ReleaseDC(nullptr, Screen);
  return Dpi > 0 ? double(Dpi) / kDpiAt100 : 1.0;
}

TWinScreen::~TWinScreen() {
  if (Window_ != nullptr) DestroyWindow(Window_);
}

namespace {

constexpr DWORD kFullScreenStyle = WS_POPUP;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = WS_EX_APPWINDOW;

// The outer rectangle of a window whose client area is at Place.
RECT OuterRect(const TWindowPlace& Place) {
  RECT R{Place.Left, Place.Top, Place.Left + Place.Width, Place.Top + Place.Height};
  AdjustWindowRectEx(&R, kWindowStyle, FALSE, kExStyle);
  return R;
}

}  // namespace

SIZE TWinScreen::OuterSize(int Width, int Height) {
  const RECT R = OuterRect(TWindowPlace{0, 0, Width, Height});
  return SIZE{R.right - R.left, R.bottom - R.top};
}

bool TWinScreen::Open(const std::string& Caption, WNDPROC Procedure, const TWindowPlace* Place) {
  const HINSTANCE Instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof(Class);
  Class.lpfnWndProc = Procedure;
  Class.hInstance = Instance;
  Class.hIcon = LoadIconW(Instance, MAKEINTRESOURCEW(1));         // the icon of Wispvire.rc
  Class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  Class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  Class.lpszClassName = L"Wispvire";
  if (RegisterClassExW(&Class) == 0) return false;
  const SIZE Size = MonitorSize();
  FullScreen_ = Place == nullptr;
  RECT Outer{0, 0, Size.cx, Size.cy};
  if (Place != nullptr) Outer = OuterRect(*Place);
  Window_ = CreateWindowExW(kExStyle, Class.lpszClassName, Widen(Caption).c_str(),
                            FullScreen_ ? kFullScreenStyle : kWindowStyle, Outer.left, Outer.top,
                            Outer.right - Outer.left, Outer.bottom - Outer.top, nullptr, nullptr,
                            Instance, nullptr);
  if (Window_ == nullptr) return false;
  ShowWindow(Window_, SW_SHOW);
  SetForegroundWindow(Window_);
  return true;
}

void TWinScreen::SetFullScreen(bool FullScreen, const TWindowPlace& Place) {
  if (FullScreen == FullScreen_) return;
  FullScreen_ = FullScreen;
  Whole_ = true;
  // A maximised window would keep its maximised state under the new style.
  if (IsZoomed(Window_) != FALSE) ShowWindow(Window_, SW_RESTORE);
  SetWindowLongPtrW(Window_, GWL_STYLE,
                    LONG_PTR((FullScreen ? kFullScreenStyle : kWindowStyle) | WS_VISIBLE));
  const SIZE Screen = MonitorSize();
  const RECT Outer = FullScreen ? RECT{0, 0, Screen.cx, Screen.cy} : OuterRect(Place);
  SetWindowPos(Window_, HWND_TOP, Outer.left, Outer.top, Outer.right - Outer.left,
               Outer.bottom - Outer.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

SIZE TWinScreen::ClientSize() const {
  RECT Client{};
  GetClientRect(Window_, &Client);
  return SIZE{Client.right, Client.bottom};
}

TWindowPlace TWinScreen::Place() const {
  POINT Origin{0, 0};
  ClientToScreen(Window_, &Origin);
  const SIZE Size = ClientSize();
  return TWindowPlace{Origin.x, Origin.y, int(Size.cx), int(Size.cy)};
}

TPoint TWinScreen::ToFrame(int X, int Y) const {
  const SIZE Size = ClientSize();
  // The frame shown, which keeps its size until the game's next scene after a change of screen.
  return FitFrame(ShownW_ > 0 ? ShownW_ : ScreenWidth(), ShownH_ > 0 ? ShownH_ : ScreenHeight(),
                  Size.cx, Size.cy)
      .ToFrame(X, Y);
}

TPhysicalScreen TWinScreen::ScreenAt(HWND Window, UINT Dpi) {
  constexpr double kDpiAt100 = 96;
  MONITORINFO Info{};
  Info.cbSize = sizeof(Info);
  if (GetMonitorInfoW(MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST), &Info) == FALSE)
    return {};
  return TPhysicalScreen{int(Info.rcMonitor.right - Info.rcMonitor.left),
                         int(Info.rcMonitor.bottom - Info.rcMonitor.top),
                         Dpi > 0 ? double(Dpi) / kDpiAt100 : 1.0};
}

void TWinScreen::FollowFrameSize(const TBitmap& Frame) {
  if (Frame.Width() == ShownW_ && Frame.Height() == ShownH_) return;
  ShownW_ = Frame.Width();
  ShownH_ = Frame.Height();
  Whole_ = true;
  // Whole blocks from the corner where the logical screen fills the monitor in them; a
  // screen below the floor, or the floor's size enlarged by a fractional step, is shown
  // fitted, as in a window.
  const SIZE Size = MonitorSize();
  const TFit OnMonitor = FitFrame(ShownW_, ShownH_, Size.cx, Size.cy);
  Scale_ = OnMonitor.Shown.Left == 0 && OnMonitor.Shown.Top == 0 ? OnMonitor.Whole : 0;
}

void TWinScreen::UseDibFor(TBitmap& Frame) {
  if (!Dib_ || Dib_->Width != Frame.Width() || Dib_->Height != Frame.Height()) {
    Dib_.reset();
    Dib_ = std::make_shared<TDib>(Frame.Width(), Frame.Height());
    Whole_ = true;
  }
  // The frame leaves the section when it is resized, or copied and then written: it is moved
  // back and sent whole.
  if (Dib_->Bits != nullptr && std::as_const(Frame).Pixels() != Dib_->Bits) {
    Frame.MovePixelsTo(Dib_->Bits, Dib_);
    Whole_ = true;
  }
}

std::optional<TFit> TWinScreen::FitToClient(const TBitmap& Frame) {
  const SIZE Size = ClientSize();
  if (Size.cx <= 0 || Size.cy <= 0) return std::nullopt;  // minimised
  if (!Fitted_ || Fitted_->Width != Size.cx || Fitted_->Height != Size.cy) {
    Fitted_.reset();
    Fitted_ = std::make_shared<TDib>(Size.cx, Size.cy);
    Whole_ = true;
  }
  if (Fitted_->Bits == nullptr) return std::nullopt;
  return FitFrame(Frame.Width(), Frame.Height(), Size.cx, Size.cy);
}

void TWinScreen::Present(TBitmap& Frame, const std::vector<TRect>& Changed) {
  if (Window_ == nullptr || Frame.Width() <= 0 || Frame.Height() <= 0) return;
  FollowFrameSize(Frame);
  UseDibFor(Frame);
  if (Dib_->Bits == nullptr) return;
  std::optional<TFit> Fit;
  if ((!FullScreen_ || Scale_ == 0) && !(Fit = FitToClient(Frame))) return;
  const std::vector<TRect> Areas = AreasToShow(Changed, Frame.Width(), Frame.Height(), Whole_);
  const HDC Target = GetDC(Window_);
  if (Fit) {
    PresentFitted(Frame, Areas, *Fit, Target);
  } else {
    PresentScaled(Areas, Target);
  }
  ReleaseDC(Window_, Target);
  // The game draws into the section next: GDI must be done reading it.
  GdiFlush();
  Whole_ = false;
}

void TWinScreen::PresentScaled(const std::vector<TRect>& Areas, HDC Target) const {
  // Whole multiples only: nearest neighbour, each logical pixel an S x S block.
  SetStretchBltMode(Target, COLORONCOLOR);
  const int S = Scale_;
  for (const TRect& A : Areas) {
    const int W = A.Right - A.Left;
    const int H = A.Bottom - A.Top;
    if (S == 1) {
      BitBlt(Target, A.Left, A.Top, W, H, Dib_->Dc, A.Left, A.Top, SRCCOPY);
    } else {
      StretchBlt(Target, A.Left * S, A.Top * S, W * S, H * S, Dib_->Dc, A.Left, A.Top, W, H,
                 SRCCOPY);
    }
  }
}

void TWinScreen::PresentFitted(const TBitmap& Frame, const std::vector<TRect>& Areas,
                               const TFit& Fit, HDC Target) {
  const int Pitch = Fitted_->Width * int(sizeof(TPixel));
  for (const TRect& R :
       DrawFitted(Frame, Areas, Fit, Fitted_->Width, Fitted_->Height, Fitted_->Bits, Pitch))
    BitBlt(Target, R.Left, R.Top, R.Width(), R.Height(), Fitted_->Dc, R.Left, R.Top, SRCCOPY);
}

}  // namespace platform::windows
