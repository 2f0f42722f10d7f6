// The least a Win32 program does to show what the game shows: a borderless window over the
// whole primary monitor and a 32-bit DIB section, of which it sends the window the areas a
// recorded run of the game changed, one paint every 15 ms, as the game's screen sends them.
// It composes nothing and plays no sound, so under Wine it is the floor the game's own cost
// is measured against.
//   bare_win_frame.exe AREAS [SECONDS] [--way bitblt|setdibits|stretchdibits]
// AREAS holds one paint a line, each changed rectangle as "left top right bottom"; the paints
// repeat from the first once all are shown. With WISPVIRE_PACE=1 it prints the game's pace
// lines. It ends after SECONDS (default: never), on Escape, or when closed.
#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TArea {
  int Left, Top, Right, Bottom;
};
using TPaint = std::vector<TArea>;

enum class TWay { BitBlt, SetDIBits, StretchDIBits };

std::vector<TPaint> ReadPaints(const char* Path) {
  std::vector<TPaint> Paints;
  std::ifstream In(Path);
  for (std::string Line; std::getline(In, Line);) {
    std::istringstream Numbers(Line);
    TPaint Paint;
    for (TArea A{}; Numbers >> A.Left >> A.Top >> A.Right >> A.Bottom;) Paint.push_back(A);
    Paints.push_back(std::move(Paint));
  }
  return Paints;
}

LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  if (Message == WM_KEYDOWN && W == VK_ESCAPE) {
    PostQuitMessage(0);
    return 0;
  }
  if (Message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(Window, Message, W, L);
}

int64_t NowNs() {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return int64_t(Now.tv_sec) * 1000000000 + Now.tv_nsec;
}

class TPace {
 public:
  TPace() : On_(std::getenv("WISPVIRE_PACE") != nullptr), DueNs_(NowNs()) {}
  void Paint() {
    ++Paints_;
    if (!On_) return;
    const int64_t Now = NowNs();
    if (Now < DueNs_) return;
    DueNs_ = Now + 1000000000;
    std::printf("pace %lld ticks %llu paints %llu\n", (long long)Now, Paints_, Paints_);
    std::fflush(stdout);
  }

 private:
  bool On_;
  int64_t DueNs_;
  unsigned long long Paints_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: bare_win_frame AREAS [SECONDS] [--way bitblt|setdibits|stretchdibits]\n");
    return 2;
  }
  const std::vector<TPaint> Paints = ReadPaints(argv[1]);
  if (Paints.empty()) {
    std::fprintf(stderr, "bare_win_frame: no paints in %s\n", argv[1]);
    return 2;
  }
  double Seconds = 0;
  TWay Way = TWay::BitBlt;
  for (int I = 2; I < argc; ++I) {
    if (std::strcmp(argv[I], "--way") == 0 && I + 1 < argc) {
      const char* Name = argv[++I];
      if (std::strcmp(Name, "setdibits") == 0) Way = TWay::SetDIBits;
      if (std::strcmp(Name, "stretchdibits") == 0) Way = TWay::StretchDIBits;
    } else {
      Seconds = std::atof(argv[I]);
    }
  }

  const HINSTANCE Instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof(Class);
  Class.lpfnWndProc = &Procedure;
  Class.hInstance = Instance;
  Class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  Class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  Class.lpszClassName = L"BareWinFrame";
  if (RegisterClassExW(&Class) == 0) return 1;
  const int Width = GetSystemMetrics(SM_CXSCREEN), Height = GetSystemMetrics(SM_CYSCREEN);
  const HWND Window = CreateWindowExW(WS_EX_APPWINDOW, Class.lpszClassName, L"bare", WS_POPUP, 0, 0,
                                      Width, Height, nullptr, nullptr, Instance, nullptr);
  if (Window == nullptr) return 1;
  ShowWindow(Window, SW_SHOW);
  SetForegroundWindow(Window);

  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof(Info.bmiHeader);
  Info.bmiHeader.biWidth = Width;
  Info.bmiHeader.biHeight = -Height;  // the first row is the top one
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biCompression = BI_RGB;
  void* Bits = nullptr;
  const HDC Memory = CreateCompatibleDC(nullptr);
  const HBITMAP Section = CreateDIBSection(Memory, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
  if (Section == nullptr) return 1;
  SelectObject(Memory, Section);
  // What the picture shows does not matter to GDI, only where; each row its own shade, so
  // that a way of sending that mistook the rows would show it.
  auto* Pixels = static_cast<uint32_t*>(Bits);
  for (int Y = 0; Y < Height; ++Y) {
    const uint32_t Shade = 0x40 + uint32_t(Y) * 0x80 / uint32_t(Height);
    std::fill(Pixels + size_t(Y) * size_t(Width), Pixels + size_t(Y + 1) * size_t(Width),
              Shade * 0x10101);
  }

  timeBeginPeriod(1);
  TPace Pace;
  constexpr int64_t kPeriodNs = 15000000;
  const int64_t StartNs = NowNs();
  int64_t DueNs = StartNs;
  size_t Next = 0;
  bool First = true;
  for (bool Running = true; Running;) {
    const int64_t Now = NowNs();
    if (Seconds > 0 && double(Now - StartNs) / 1e9 >= Seconds) break;
    if (Now >= DueNs) {
      DueNs = Now - DueNs < kPeriodNs ? DueNs + kPeriodNs : Now + kPeriodNs;
      const TPaint Whole{TArea{0, 0, Width, Height}};
      const TPaint& Paint = First ? Whole : Paints[Next];
      if (!First) Next = (Next + 1) % Paints.size();
      First = false;
      const HDC Target = GetDC(Window);
      SetStretchBltMode(Target, COLORONCOLOR);
      for (const TArea& A : Paint) {
        const int W = A.Right - A.Left, H = A.Bottom - A.Top;
        switch (Way) {
          case TWay::BitBlt:
            BitBlt(Target, A.Left, A.Top, W, H, Memory, A.Left, A.Top, SRCCOPY);
            break;
          case TWay::SetDIBits:
            // Bottom-up row numbers for a top-down section: the start line is the last row.
            SetDIBitsToDevice(Target, A.Left, A.Top, DWORD(W), DWORD(H), A.Left, Height - A.Bottom,
                              0, UINT(Height), Bits, &Info, DIB_RGB_COLORS);
            break;
          case TWay::StretchDIBits:
            StretchDIBits(Target, A.Left, A.Top, W, H, A.Left, Height - A.Bottom, W, H, Bits, &Info,
                          DIB_RGB_COLORS, SRCCOPY);
            break;
        }
      }
      ReleaseDC(Window, Target);
      GdiFlush();
      Pace.Paint();
    }
    const int64_t WaitNs = DueNs - NowNs();
    MsgWaitForMultipleObjectsEx(0, nullptr, WaitNs > 0 ? DWORD((WaitNs + 999999) / 1000000) : 0,
                                QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG Message;
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
      if (Message.message == WM_QUIT) Running = false;
      TranslateMessage(&Message);
      DispatchMessageW(&Message);
    }
  }
  timeEndPeriod(1);
  DeleteDC(Memory);
  DeleteObject(Section);
  DestroyWindow(Window);
  return 0;
}
