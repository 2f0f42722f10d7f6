// The machinery of the end-to-end tests: child processes that never outlive the test, an
// Xvfb of its own for every case, the game started in it, player input through XTest,
// screenshots of the root window and the audio the game wrote to its disk device.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct _XDisplay Display;

namespace e2e {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// The program under test: WV_E2E_GAME in the environment when set (a release's unpacked
// copy, checked as a player gets it), else the one this test binary was built against.
const std::string& GamePath();

struct Box {
  int X = 0;
  int Y = 0;
  int W = 0;
  int H = 0;
};

// Pixels as 0xRRGGBB, row after row.
struct Image {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int X, int Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
  bool Empty() const { return Pixels.empty(); }
};

bool SavePng(const Image& Picture, const std::string& Path);

// The picture of S x S blocks shrunk to one pixel a block, each taken from its block's
// top-left corner.
Image Shrink(const Image& Picture, int S);
// How many S x S blocks of Picture hold more than one colour.
int MixedBlocks(const Image& Picture, int S);

// A child in a process group of its own, killed with the group when it is dropped and
// when the test process dies, so a crashed or timed-out test leaves nothing running.
class Child {
 public:
  // PassFd, when not -1, is handed to the child as its descriptor 3.
  Child(const std::vector<std::string>& Argv, const std::vector<std::string>& Env,
        const std::string& Dir, const std::string& LogPath, int PassFd = -1);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Running();
  void Signal(int Number);
  pid_t Pid() const { return Pid_; }
  // The exit code, or 128 + the signal; nothing when it is still running after Timeout.
  std::optional<int> WaitExit(Ms Timeout);
  void Stop();

 private:
  pid_t Pid_ = -1;
  std::optional<int> Status_;
};

struct SessionOptions {
  int Width = 1024;  // of the X screen
  int Height = 768;
  std::string AudioDriver = "disk";
  // The block size the game is expected to show each of its pixels at on this screen.
  int Scale = 1;
  int Depth = 24;                     // bits per pixel of the X screen
  bool Server = true;                 // false: no X server; the game gets DISPLAY from Env or none
  std::string WorkDir = {};           // the game's working directory; empty: beside the game
  std::vector<std::string> Env = {};  // NAME=value, over the ones the session sets
  std::string Without = {};           // an extension the X server leaves out (MIT-SHM, RENDER)
  std::vector<std::string> GameArgs = {};  // the game's command-line arguments
  std::string Resources = {};              // the X resources, as xrdb would load them
  // Openbox manages the windows, as on a player's desktop: the session starts it on its
  // X server and waits until it manages before anything else runs there.
  bool WindowManager = false;
};

// A folder of a test's own, removed with it.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& Path() const { return Path_; }

 private:
  std::string Path_;
};

// One X server and, once launched, one game in it. Positions and pictures are in the
// game's logical pixels: the screen divided by the scale; a logical pixel is read from
// the top-left corner of its block and the mouse is put there.
class Session {
 public:
  explicit Session(const SessionOptions& Options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int Width() const { return Options_.Width / Options_.Scale; }
  int Height() const { return Options_.Height / Options_.Scale; }
  int Scale() const { return Options_.Scale; }

  void LaunchGame();
  // The arguments of the next launch.
  void SetGameArgs(std::vector<std::string> Args) { Options_.GameArgs = std::move(Args); }
  // Another program in the same place and environment as the game, in its stead.
  void LaunchProgram(const std::string& Path);
  Clock::time_point LaunchedAt() const { return LaunchedAt_; }
  bool GameRunning() { return Game_ && Game_->Running(); }
  std::optional<int> WaitGameExit(Ms Timeout);
  void SignalGame(int Number);
  // What the game wrote on its standard output and error.
  std::string GameStderr() const;
  pid_t GamePid() const { return Game_ ? Game_->Pid() : -1; }
  pid_t ServerPid() const { return Server_ ? Server_->Pid() : -1; }

  void MoveTo(int X, int Y);
  void Click(unsigned Button);
  void Key(unsigned long KeySym);
  // KeySym pressed while Modifier (a key such as XK_Alt_L) is held.
  void KeyWith(unsigned long Modifier, unsigned long KeySym);

  Image Grab() const;
  Image Grab(const Box& Area) const;
  // The screen as it is, in screen pixels.
  Image GrabScreen() const;
  // Grabs until Ready accepts a screenshot; the last one either way.
  Image GrabUntil(const std::function<bool(const Image&)>& Ready, Ms Timeout,
                  bool* Accepted = nullptr) const;

  // The disk audio device's output: interleaved 16-bit stereo frames at 44100 Hz.
  size_t AudioFrames() const;
  std::vector<int16_t> AudioSamples() const;

  // Gives the focus to a small window of the test's own, as another program would take it,
  // and back to the game's window. With a window manager each is activated through it, as
  // Alt+Tab does (_NET_ACTIVE_WINDOW, as `xdotool windowactivate`), which also restores a
  // minimised game; without one the keyboard focus is set directly. True once the focus is
  // there (with a window manager: once it reports that window active).
  bool FocusElsewhere();
  bool FocusGame();
  // The window manager minimises the game's window (WM_CHANGE_STATE, as `xdotool
  // windowminimize`); true once it is iconic. FocusGame restores it.
  bool MinimizeGame();
  // The window manager shows virtual desktop Number (0 is the game's), as a player's
  // desktop switcher does; true once it reports that desktop current.
  bool ShowDesktop(int Number);
  // Moves and resizes the game's window, as a player dragging its frame would.
  void PlaceGameWindow(const Box& Area);
  // The game's settings file: the session gives the game a configuration folder of its own.
  std::string SettingsFile() const { return TempDir_ + "/config/wispvire/settings.ini"; }

  // Whether another client holds the pointer grab.
  bool PointerGrabbed() const;
  // A folder of this session's own, removed with it.
  const std::string& TempDir() const { return TempDir_; }

  // Whether the pointer's cursor has any visible pixel; nothing without XFixes.
  std::optional<bool> SystemCursorVisible() const;

  struct Window {
    std::string Title;  // WM_NAME or _NET_WM_NAME
    Box Area;           // on the screen, in logical pixels
  };
  // The mapped windows that carry a name.
  std::vector<Window> NamedWindows() const;
  // The first mapped window that Match accepts, waiting up to Timeout for one.
  std::optional<Window> WaitForWindow(const std::function<bool(const Window&)>& Match,
                                      Ms Timeout) const;

  void SaveArtifact(const Image& Picture, const std::string& Name) const;

 private:
  void StartServer();
  void StartWindowManager();
  // The game's top-level window: the window manager's client, or the viewable one titled
  // Wispvire without one; 0 when there is none.
  unsigned long GameWindow() const;
  // Asks the window manager to activate Target, or sets the focus on it; true once it has it.
  bool GiveFocus(unsigned long Target);
  Image GrabPixels(const Box& Area) const;  // in screen pixels

  SessionOptions Options_;
  std::string TempDir_;
  std::unique_ptr<Child> Server_;
  std::unique_ptr<Child> WindowManager_;
  std::unique_ptr<Child> Game_;
  Display* Display_ = nullptr;
  int DisplayNumber_ = -1;
  unsigned long Elsewhere_ = 0;  // the window FocusElsewhere gives the focus to
  Clock::time_point LaunchedAt_;
};

}  // namespace e2e
