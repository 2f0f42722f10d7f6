#include "backends/desktop/SdlMessageBox.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "backends/desktop/SdlScreen.h"
#include "platform/canvas/Bitmap.h"
#include "platform/canvas/Font.h"
#include "platform/system/Dialogs.h"

namespace platform::desktop {
namespace {

constexpr int kPad = 16;
constexpr int kMinWidth = 240;
constexpr int kMaxTextWidth = 640;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr TColor kFace = 0xF0F0F0;
constexpr TColor kButton = 0xE1E1E1;
constexpr TColor kButtonDown = 0xCCCCCC;
constexpr TColor kEdge = 0x7A7A7A;
constexpr Uint32 kWaitMs = 100;

// Splits Text at line breaks, and lines wider than the box allows at spaces.
std::vector<std::string> WrapLines(const std::string& Text) {
  std::vector<std::string> Lines;
  size_t Start = 0;
  while (Start <= Text.size()) {
    const size_t End = std::min(Text.find('\n', Start), Text.size());
    std::string Line;
    size_t Word = Start;
    while (Word < End) {
      size_t Next = Text.find(' ', Word);
      if (Next == std::string::npos || Next > End) Next = End;
      const std::string Piece = Text.substr(Word, Next - Word);
      std::string Longer = Line;
      if (!Longer.empty()) Longer += ' ';
      Longer += Piece;
      if (!Line.empty() && font::Measure(Longer).Width > kMaxTextWidth) {
        Lines.push_back(Line);
        Line = Piece;
      } else {
        Line = Longer;
      }
      Word = Next + 1;
    }
    Lines.push_back(Line);
    Start = End + 1;
  }
  return Lines;
}

void Frame(TCanvas& C, const TRect& R, TColor Color) {
  C.BrushColor = Color;
  C.FillRect(TRect{R.Left, R.Top, R.Right, R.Top + 1});
  C.FillRect(TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom});
  C.FillRect(TRect{R.Left, R.Top, R.Left + 1, R.Bottom});
  C.FillRect(TRect{R.Right - 1, R.Top, R.Right, R.Bottom});
}

bool ClosesBox(SDL_Keycode Key) {
  return Key == SDLK_RETURN || Key == SDLK_KP_ENTER || Key == SDLK_ESCAPE || Key == SDLK_SPACE;
}

bool IsInput(Uint32 Type) {
  return (Type >= SDL_KEYDOWN && Type < SDL_JOYAXISMOTION) ||
         (Type >= SDL_FINGERDOWN && Type < SDL_CLIPBOARDUPDATE);
}

// The grab and the hidden cursor of the program's window are given up while the box is
// open, so the pointer can reach the box, and taken back when it closes. A click that
// gives the box the focus also presses OK: SDL would drop it. The program's window is the
// one that grabs the pointer (full screen) or has the keyboard (a window).
class TOwnerState {
 public:
  TOwnerState()
      : Owner_(SDL_GetGrabbedWindow()),
        Grabbed_(Owner_ != nullptr),
        CursorShown_(SDL_ShowCursor(SDL_QUERY)) {
    if (Owner_ == nullptr) Owner_ = SDL_GetKeyboardFocus();
    if (const char* Old = SDL_GetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH)) ClickThrough_ = Old;
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (Grabbed_) SDL_SetWindowGrab(Owner_, SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
  }
  ~TOwnerState() {
    SDL_ShowCursor(CursorShown_);
    if (Owner_) {
      // The box held the keyboard focus; without a window manager nobody hands it back.
      SDL_RaiseWindow(Owner_);
      SDL_SetWindowInputFocus(Owner_);
      if (Grabbed_) SDL_SetWindowGrab(Owner_, SDL_TRUE);
    }
    if (ClickThrough_.empty()) {
      SDL_ResetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH);
    } else {
      SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, ClickThrough_.c_str());
    }
  }
  TOwnerState(const TOwnerState&) = delete;
  TOwnerState& operator=(const TOwnerState&) = delete;
  SDL_Window* Owner() const { return Owner_; }

 private:
  SDL_Window* Owner_;
  bool Grabbed_;
  int CursorShown_;
  std::string ClickThrough_;
};

class TBox {
 public:
  TBox(const std::string& Text, const std::string& Caption)
      : Layout_(Lay(Text)), Face_(Layout_.Width, Layout_.Height, 32) {
    Opened_ = Screen_.Open(Caption, Layout_.Width, Layout_.Height, false);
    if (!Opened_) return;
    SDL_Window* W = Screen_.Window();
    if (Owner_.Owner()) SDL_SetWindowModalFor(W, Owner_.Owner());
    SDL_SetWindowAlwaysOnTop(W, SDL_TRUE);
    SDL_RaiseWindow(W);
    Redraw();
  }

  bool Opened() const { return Opened_; }

  // Runs until the box closes; true when it closed for a quit request.
  bool Run() {
    bool Quit = false;
    while (!Done_) {
      SDL_Event E;
      if (SDL_WaitEventTimeout(&E, int(kWaitMs)) == 0) continue;
      if (E.type == SDL_QUIT) {
        Quit = true;
        Done_ = true;
      } else if (E.type == SDL_WINDOWEVENT) {
        OnWindowEvent(E);
      } else if (E.type == SDL_KEYDOWN) {
        // The box is modal: the program's keys are its keys, whichever window has the focus.
        if (ClosesBox(E.key.keysym.sym)) Done_ = true;
      } else if (E.type == SDL_MOUSEBUTTONDOWN || E.type == SDL_MOUSEBUTTONUP) {
        OnButton(E.button);
      } else if (!IsInput(E.type)) {
        Kept_.push_back(E);
      }
    }
    return Quit;
  }

  // Events for the program that arrived while the box was open, its window's repaint first.
  std::vector<SDL_Event> Leftovers() const {
    std::vector<SDL_Event> Out;
    if (Owner_.Owner()) {
      SDL_Event Exposed{};
      Exposed.type = SDL_WINDOWEVENT;
      Exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
      Exposed.window.windowID = SDL_GetWindowID(Owner_.Owner());
      Out.push_back(Exposed);
    }
    Out.insert(Out.end(), Kept_.begin(), Kept_.end());
    return Out;
  }

 private:
  bool Ours(Uint32 WindowId) const { return WindowId == SDL_GetWindowID(Screen_.Window()); }
  static bool MovesFocus(Uint8 Event) {
    return Event == SDL_WINDOWEVENT_FOCUS_LOST || Event == SDL_WINDOWEVENT_FOCUS_GAINED;
  }

  void OnWindowEvent(const SDL_Event& E) {
    if (!Ours(E.window.windowID)) {
      // The focus goes to the box and back with it: no sign that the player left.
      if (!MovesFocus(E.window.event)) Kept_.push_back(E);
    } else if (E.window.event == SDL_WINDOWEVENT_CLOSE) {
      Done_ = true;
    } else if (E.window.event == SDL_WINDOWEVENT_EXPOSED ||
               E.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      Screen_.ShowWholeNext();
      Redraw();
    }
  }

  // OK acts on release over it after a press over it, as a button does.
  void OnButton(const SDL_MouseButtonEvent& B) {
    if (!Ours(B.windowID) || B.button != SDL_BUTTON_LEFT) return;
    const bool Over = Inside(Layout_.Ok, B.x, B.y);
    if (B.type == SDL_MOUSEBUTTONDOWN) {
      Pressed_ = Over;
    } else {
      Done_ = Pressed_ && Over;
      Pressed_ = false;
    }
    Redraw();
  }

  void Redraw() {
    PaintFace(Face_, Layout_, Pressed_);
    Screen_.Present(Face_, {TRect{0, 0, Layout_.Width, Layout_.Height}});
  }

  TLayout Layout_;
  TBitmap Face_;
  TOwnerState Owner_;
  TSdlScreen Screen_;
  bool Opened_ = false;
  bool Pressed_ = false;
  bool Done_ = false;
  std::vector<SDL_Event> Kept_;
};

// Drivers that show nothing: a box there would wait for a click that cannot come.
bool DriverShowsWindows() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  return Driver != nullptr && std::strcmp(Driver, "dummy") != 0 &&
         std::strcmp(Driver, "offscreen") != 0;
}

}  // namespace

TLayout Lay(const std::string& Text) {
  TLayout L;
  L.Lines = WrapLines(Text);
  L.LineHeight = font::Measure("Ag").Height;
  int TextWidth = 0;
  for (const std::string& Line : L.Lines)
    TextWidth = std::max(TextWidth, font::Measure(Line).Width);
  const int TextHeight = L.LineHeight * int(L.Lines.size());
  L.Width = std::max(kMinWidth, TextWidth + 2 * kPad);
  L.Height = kPad + TextHeight + kPad + kButtonHeight + kPad;
  L.Text = TRect{kPad, kPad, kPad + TextWidth, kPad + TextHeight};
  const int ButtonLeft = (L.Width - kButtonWidth) / 2;
  const int ButtonTop = L.Text.Bottom + kPad;
  L.Ok = TRect{ButtonLeft, ButtonTop, ButtonLeft + kButtonWidth, ButtonTop + kButtonHeight};
  return L;
}

void PaintFace(TBitmap& Face, const TLayout& L, bool Pressed) {
  if (Face.Width() != L.Width || Face.Height() != L.Height) Face.SetSize(L.Width, L.Height);
  TCanvas& C = Face.Canvas();
  C.BrushColor = kFace;
  C.FillRect(TRect{0, 0, L.Width, L.Height});
  C.FontColor = clBlack;
  for (size_t I = 0; I < L.Lines.size(); ++I) {
    C.TextOut(L.Text.Left, L.Text.Top + int(I) * L.LineHeight, L.Lines[I]);
  }
  C.BrushColor = Pressed ? kButtonDown : kButton;
  C.FillRect(L.Ok);
  Frame(C, L.Ok, kEdge);
  const std::string Label = "OK";
  const font::TTextSize Size = font::Measure(Label);
  C.BrushColor = Pressed ? kButtonDown : kButton;
  const int Shift = Pressed ? 1 : 0;
  C.TextOut(L.Ok.Left + (L.Ok.Width() - Size.Width) / 2 + Shift,
            L.Ok.Top + (L.Ok.Height() - Size.Height) / 2 + Shift, Label);
  // The one button has the focus, as Return presses it.
  C.DrawFocusRect(TRect{L.Ok.Left + 3, L.Ok.Top + 3, L.Ok.Right - 3, L.Ok.Bottom - 3});
}

bool Show(const std::string& Text, const std::string& Caption) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !DriverShowsWindows()) return false;
  bool Quit = false;
  std::vector<SDL_Event> Leftovers;
  {
    TBox Box(Text, Caption);
    if (!Box.Opened()) return false;
    Quit = Box.Run();
    Leftovers = Box.Leftovers();
  }
  // What the program's windows were sent while the box was open is not theirs to act
  // on: a click queued for the game must not shoot once the box is gone.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MULTIGESTURE);
  for (SDL_Event& E : Leftovers) SDL_PushEvent(&E);
  if (Quit) {
    SDL_Event E{};
    E.type = SDL_QUIT;
    SDL_PushEvent(&E);
  }
  return true;
}

}  // namespace platform::desktop

namespace platform::backend {

bool ShowBox(const std::string& Text, const std::string& Caption) {
  return desktop::Show(Text, Caption);
}

}  // namespace platform::backend
