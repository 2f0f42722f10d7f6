// The application over Win32: one borderless window on the whole primary monitor, or a
// window the player asked for (F11, Alt+Enter, --windowed), the 15 ms timer, and the events
// of the main form. Alt+Tab away frees the cursor and stops the game and its sound; back,
// the game takes the cursor again and goes on where it was. M mutes.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/canvas/Scale.h"
#include "platform/host/App.h"
#include "platform/host/Form.h"
#include "platform/host/Host.h"
#include "platform/host/Loop.h"
#include "platform/host/Preferences.h"
#include "platform/host/StartOptions.h"
#include "platform/system/Files.h"

#include "backends/windows/WinScreen.h"
#include "backends/windows/WinWindow.h"

#include <mmsystem.h>

namespace platform {
namespace windows {
namespace {

THost* TheHost = nullptr;
TWinScreen* TheScreen = nullptr;
HWND TheWindow = nullptr;
bool CursorHeld = false;
bool SystemCursorShown = true;
bool CursorWanted = true;  // as the loop last asked
TLoop* TheLoop = nullptr;

// Whether the player is at the game, read from the system at each pass as the desktop reads
// SDL's window flags: a window of the game's thread (its own, or a box over it) in front, and
// whether the game's window is minimised. Not from WM_ACTIVATEAPP: the activation that comes
// while the window opens reaches no host.
class TPresence {
 public:
  // True when whether the game is in front changed since the last reading.
  bool Read(HWND Window) {
    const HWND Front = GetForegroundWindow();
    const bool InFront =
        Front != nullptr && GetWindowThreadProcessId(Front, nullptr) == GetCurrentThreadId();
    const bool Changed = InFront != InFront_;
    InFront_ = InFront;
    Minimised_ = IsIconic(Window) != FALSE;
    return Changed;
  }
  bool InFront() const { return InFront_; }
  bool Minimised() const { return Minimised_; }

 private:
  bool InFront_ = false;
  bool Minimised_ = false;
};

TPresence Presence;

// A windowed program starts without a console: started from one (cmd, PowerShell), what it
// writes (--version, a mistaken option) goes to that console, unless already redirected.
bool WriteToParentConsole() {
  if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN) return false;
  if (AttachConsole(ATTACH_PARENT_PROCESS) == FALSE) return false;
  FILE* Reopened = nullptr;
  freopen_s(&Reopened, "CONOUT$", "w", stdout);
  freopen_s(&Reopened, "CONOUT$", "w", stderr);
  return true;
}
// Before main, which reads the options first.
[[maybe_unused]] const bool ConsoleAttached = WriteToParentConsole();

// The keys the game and a player may use, as the form's virtual-key codes (Windows' own);
// 0 for others.
uint16_t VirtualKey(WPARAM Key) {
  const bool Letter = Key >= 'A' && Key <= 'Z';
  const bool Digit = Key >= '0' && Key <= '9';
  const bool Function = Key >= VK_F1 && Key <= VK_F12;
  if (Letter || Digit || Function || Key == VK_ESCAPE || Key == VK_SPACE || Key == VK_RETURN)
    return uint16_t(Key);
  return 0;
}

bool KeyHeld(int Key) {
  return (GetKeyState(Key) & 0x8000) != 0;
}

// The buttons from a mouse message's flags, the modifiers from the keyboard's state.
TShiftState ShiftState(WPARAM MouseFlags) {
  TShiftState S;
  S.Left = (MouseFlags & MK_LBUTTON) != 0;
  S.Right = (MouseFlags & MK_RBUTTON) != 0;
  S.Middle = (MouseFlags & MK_MBUTTON) != 0;
  S.Shift = KeyHeld(VK_SHIFT);
  S.Ctrl = KeyHeld(VK_CONTROL);
  S.Alt = KeyHeld(VK_MENU);
  return S;
}

TShiftState KeyShiftState() {
  WPARAM Buttons = 0;
  if (KeyHeld(VK_LBUTTON)) Buttons |= MK_LBUTTON;
  if (KeyHeld(VK_RBUTTON)) Buttons |= MK_RBUTTON;
  if (KeyHeld(VK_MBUTTON)) Buttons |= MK_MBUTTON;
  return ShiftState(Buttons);
}

// The frame pixel under a mouse message's client-area position.
TPoint MouseAt(LPARAM L) {
  return TheScreen->ToFrame(short(LOWORD(L)), short(HIWORD(L)));
}

// Every monitor's work area (the monitor less its task bars), the primary one first.
BOOL CALLBACK AddWorkArea(HMONITOR Monitor, HDC, LPRECT, LPARAM Areas) {
  MONITORINFO Info{};
  Info.cbSize = sizeof(Info);
  if (GetMonitorInfoW(Monitor, &Info) == FALSE) return TRUE;
  const RECT& R = Info.rcWork;
  auto& List = *reinterpret_cast<std::vector<TRect>*>(Areas);
  const TRect Area{R.left, R.top, R.right, R.bottom};
  if ((Info.dwFlags & MONITORINFOF_PRIMARY) != 0) {
    List.insert(List.begin(), Area);
  } else {
    List.push_back(Area);
  }
  return TRUE;
}

std::vector<TRect> WorkAreas() {
  std::vector<TRect> Areas;
  EnumDisplayMonitors(nullptr, nullptr, &AddWorkArea, reinterpret_cast<LPARAM>(&Areas));
  return Areas;
}

// Smaller than this, a window shows too little of the game to aim in.
constexpr int kMinWindowWidth = 480;
constexpr int kMinWindowHeight = 270;

// Windows counts ShowCursor calls per thread: the system's count follows the core's, one
// call a change, so that a hidden cursor never needs several shows.
void ShowSystemCursor(bool Show) {
  if (Show == SystemCursorShown) return;
  ::ShowCursor(Show ? TRUE : FALSE);
  SystemCursorShown = Show;
}

bool InWindow() {
  return TheScreen != nullptr && !TheScreen->FullScreen();
}

// Whether the pointer is over the game's client area.
bool PointerOverGame() {
  POINT At{};
  if (TheWindow == nullptr || GetCursorPos(&At) == FALSE || WindowFromPoint(At) != TheWindow)
    return false;
  ScreenToClient(TheWindow, &At);
  RECT Client{};
  GetClientRect(TheWindow, &Client);
  return PtInRect(&Client, At) != FALSE;
}

// In a window the cursor is hidden over the game alone: the class's arrow is swapped for
// none in WM_SETCURSOR, not hidden for the whole thread.
bool HideCursorOverGame() {
  return InWindow() && CursorHeld && !CursorWanted;
}

void SetWindowCursor() {
  ::SetCursor(HideCursorOverGame() ? nullptr : LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
}

void ApplyCursor() {
  ShowSystemCursor(!CursorHeld || CursorWanted || InWindow());
  if (InWindow() && PointerOverGame()) SetWindowCursor();
  // A window lets the pointer go; the whole screen keeps it.
  if (!CursorHeld || TheWindow == nullptr || InWindow()) {
    ClipCursor(nullptr);
    return;
  }
  RECT Area{};
  GetWindowRect(TheWindow, &Area);
  ClipCursor(&Area);
}

void Repaint() {
  TheScreen->ShowWholeNext();
  TheHost->Invalidate();
}

// In front, the game holds the cursor and shows itself whole; behind, it lets the cursor go.
void Activate(bool InFront) {
  windows::HoldCursor(InFront);
  if (InFront) Repaint();
}

TPreferences* ThePreferences = nullptr;

// F11 or Alt+Enter: the whole screen to a window at its last place, or back.
void SwitchWindow() {
  const bool ToWindow = TheScreen->FullScreen();
  TheScreen->SetFullScreen(!ToWindow, ThePreferences->Window(WorkAreas()));
  ThePreferences->SetWindowed(ToWindow);
  if (ToWindow) {
    // Wine keeps the grab it took for a window over the whole screen until a clip of a
    // part of it is released.
    RECT Area{};
    GetWindowRect(TheWindow, &Area);
    ClipCursor(&Area);
  }
  ApplyCursor();
  Repaint();
}

void MouseDown(TMouseButton Button, WPARAM W, LPARAM L) {
  const TPoint At = MouseAt(L);
  TheHost->MouseDown(Button, ShiftState(W), At.X, At.Y);
}

// The host's events; false for a message it does not take.
bool DeliverInput(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_MOUSEMOVE: {
      const TPoint At = MouseAt(L);
      TheHost->MouseMove(ShiftState(W), At.X, At.Y);
      return true;
    }
    case WM_LBUTTONDOWN:
      MouseDown(TMouseButton::mbLeft, W, L);
      return true;
    case WM_RBUTTONDOWN:
      MouseDown(TMouseButton::mbRight, W, L);
      return true;
    case WM_MBUTTONDOWN:
      MouseDown(TMouseButton::mbMiddle, W, L);
      return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Alt+F4 and the other system keys stay the system's; Alt+Enter is the game's.
      const uint16_t Key = VirtualKey(W);
      const bool OwnSystemKey = Key == VK_F10 || Key == VK_RETURN;
      if (Key == 0 || (Message == WM_SYSKEYDOWN && !OwnSystemKey)) return false;
      const bool Repeated = (L & (LPARAM(1) << 30)) != 0;
      const TShiftState Shift = KeyShiftState();
      const TOwnKey Own = TheLoop == nullptr ? TOwnKey::None : TheLoop->Key(Key, Shift, Repeated);
      if (Own == TOwnKey::SwitchWindow) SwitchWindow();
      if (Own == TOwnKey::None) TheHost->KeyDown(Key, Shift);
      return true;
    }
    case WM_SYSCHAR:
      // Alt+Enter's character: the system would beep for a menu the window does not have.
      return W == VK_RETURN;
    case WM_SIZE:
    case WM_MOVE:
      if (Message == WM_SIZE) Repaint();
      if (InWindow() && IsIconic(TheWindow) == FALSE && IsZoomed(TheWindow) == FALSE)
        ThePreferences->RememberWindow(TheScreen->Place());
      return false;
    case WM_GETMINMAXINFO: {
      if (!InWindow()) return false;
      const SIZE Least = TWinScreen::OuterSize(kMinWindowWidth, kMinWindowHeight);
      reinterpret_cast<MINMAXINFO*>(L)->ptMinTrackSize = POINT{Least.cx, Least.cy};
      return true;
    }
    case WM_DPICHANGED: {
      // On a monitor of another scale (dragged there, or its scale changed) the game lays out
      // for it at its next scene; until then its frame is fitted. A window takes the size
      // Windows proposes for it there.
      Application.ScreenChanged(TWinScreen::ScreenAt(TheWindow, HIWORD(W)));
      if (!InWindow()) return true;
      const RECT* Proposed = reinterpret_cast<const RECT*>(L);
      SetWindowPos(TheWindow, nullptr, Proposed->left, Proposed->top,
                   Proposed->right - Proposed->left, Proposed->bottom - Proposed->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return true;
    }
    case WM_SETCURSOR:
      if (!InWindow() || LOWORD(L) != HTCLIENT) return false;
      SetWindowCursor();
      return true;
    case WM_CLOSE:
      TheHost->Close();
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK WindowProcedure(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  if (Message == WM_PAINT) {
    PAINTSTRUCT Paint;
    BeginPaint(Window, &Paint);
    EndPaint(Window, &Paint);
    // Below a box the host's event is still running: ShowBox repaints when it closes.
    if (TheHost != nullptr && !windows::BoxShowing()) Repaint();
    return 0;
  }
  if (Message == WM_SETCURSOR && TheHost != nullptr && DeliverInput(Message, W, L)) return TRUE;
  if (TheHost != nullptr && !windows::BoxShowing() && DeliverInput(Message, W, L)) return 0;
  if (Message == WM_CLOSE) return 0;  // the host decides; a box's loop ignores it
  return DefWindowProcW(Window, Message, W, L);
}

uint64_t NowMs() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Hands every waiting message to the window; false once the system asked the program to quit.
bool PumpMessages(THost& Host) {
  MSG Message;
  while (Host.Running() && PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
    if (Message.message == WM_QUIT) return false;
    TranslateMessage(&Message);
    DispatchMessageW(&Message);
  }
  return true;
}

void RunLoop(THost& Host) {
  TLoop Loop(Host, ThePreferences, &NowMs);
  TheLoop = &Loop;
  DWORD Wait = 0;
  while (Host.Running()) {
    MsgWaitForMultipleObjectsEx(0, nullptr, Wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (!PumpMessages(Host)) Host.Close();
    if (!Host.Running()) break;
    if (Presence.Read(TheWindow)) Activate(Presence.InFront());
    Loop.SetFocused(Presence.InFront());
    Loop.SetHidden(Presence.Minimised());
    Wait = DWORD(Loop.Pass());
  }
  TheLoop = nullptr;
}

// Opens the window and runs the host's loop in it until the form ends; false when the
// window cannot be opened.
bool RunInWindow(THost& Host, TPreferences& Preferences, bool Windowed) {
  TWinScreen Screen;
  TheScreen = &Screen;
  ThePreferences = &Preferences;
  const TWindowPlace Place = Preferences.Window(WorkAreas());
  if (!Screen.Open(Host.Form()->Caption, &WindowProcedure, Windowed ? &Place : nullptr)) {
    std::fprintf(stderr, "Wispvire: cannot open the window (error %lu)\n", GetLastError());
    TheScreen = nullptr;
    return false;
  }
  TheWindow = Screen.Window();
  TheHost = &Host;
  windows::SetMainWindow(TheWindow);
  Host.SetScreen(&Screen);
  // Sleep and the waits wake to the millisecond, not to the 15.6 ms system tick.
  timeBeginPeriod(1);
  RunLoop(Host);
  timeEndPeriod(1);
  Host.SetScreen(nullptr);
  Preferences.SaveWindow();
  windows::HoldCursor(false);
  windows::SetMainWindow(nullptr);
  TheHost = nullptr;
  TheWindow = nullptr;
  TheScreen = nullptr;
  ThePreferences = nullptr;
  return true;
}

}  // namespace
}  // namespace windows

void backend::SetCursorVisible(bool Visible) {
  windows::CursorWanted = Visible;
  windows::ApplyCursor();
}

void windows::HoldCursor(bool Hold) {
  CursorHeld = Hold;
  ApplyCursor();
}

std::string backend::OpenDisplay(TPhysicalScreen& Physical, TDevices& /*Devices*/) {
  const SIZE Size = windows::TWinScreen::MonitorSize();
  Physical = TPhysicalScreen{int(Size.cx), int(Size.cy), windows::TWinScreen::MonitorScale()};
  return "";
}

std::unique_ptr<TPreferences> backend::LoadPreferences() {
  return std::make_unique<TPreferences>();
}

bool backend::RunForm(THost& Host, TPreferences& Preferences, bool Windowed) {
  return windows::RunInWindow(Host, Preferences, Windowed);
}

void backend::EndProgram(int /*ExitCode*/) {}

// The folder named as the core's own paths name it, which are narrow.
std::string backend::ProgramFolder() {
  std::wstring Path(MAX_PATH, L'\0');
  DWORD Length = 0;
  while ((Length = GetModuleFileNameW(nullptr, Path.data(), DWORD(Path.size()))) == Path.size())
    Path.resize(Path.size() * 2);
  Path.resize(Length);
  try {
    return std::filesystem::path(Path).parent_path().string();
  } catch (...) {  // a name the narrow code page cannot spell
    return {};
  }
}

}  // namespace platform
