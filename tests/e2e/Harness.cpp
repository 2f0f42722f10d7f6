/*
 * Runs a game in a private X server and drives it as a user would, with faked pointer and key
 * events, while reading back the screen, the windows and the recorded sound. A Session starts
 * Xvfb, connects to it, optionally starts Openbox, and launches the game on request; each of these
 * processes is a Child with its own process group and log. Logs, settings and sound share one
 * temporary folder, removed when the session ends. Input and ordinary grabs use coordinates
 * divided by Scale(), while GrabScreen and PlaceGameWindow use the server's own pixels. State
 * changes are requested and then polled for until a deadline.
 */
#include "Harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

void Sleep(Ms Duration) {
  std::this_thread::sleep_for(Duration);
}

// ---- PNG ----

void PutBigEndian(std::string& Out, uint32_t V) {
  // PNG stores its integers with the high byte first, whatever the host's order.
  for (int Shift = 24; Shift >= 0; Shift -= 8) Out.push_back(char((V >> Shift) & 0xFF));
}

void PutChunk(std::ofstream& File, const char* Type, const std::string& Data) {
  std::string Chunk;
  PutBigEndian(Chunk, uint32_t(Data.size()));
  Chunk += Type;
  Chunk += Data;
  // The checksum covers the type and the data but not the length, so the first four bytes are
  // skipped.
  const uLong Crc =
      crc32(0, reinterpret_cast<const Bytef*>(Chunk.data() + 4), uInt(Chunk.size() - 4));
  PutBigEndian(Chunk, uint32_t(Crc));
  File.write(Chunk.data(), std::streamsize(Chunk.size()));
}

// ---- X ----

int IgnoreXErrors(Display*, XErrorEvent*) {
  // Xlib's default handler ends the process. Windows can vanish between being listed and being
  // queried, so errors are dropped here and callers go by the return values of their calls.
  return 0;
}

std::string WindowTitle(Display* D, Window W) {
  const Atom NetName = XInternAtom(D, "_NET_WM_NAME", False);
  const Atom Utf8 = XInternAtom(D, "UTF8_STRING", False);
  Atom Type = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  std::string Title;
  // The limit of 256 counts 32-bit units, so up to 1024 bytes of title are read. A property of
  // another type gives no items, which leads to the older name below.
  if (XGetWindowProperty(D, W, NetName, 0, 256, False, Utf8, &Type, &Format, &Count, &After,
                         &Data) == Success &&
      Data != nullptr) {
    Title.assign(reinterpret_cast<char*>(Data), Count);
  }
  if (Data) XFree(Data);
  // Clients that set only WM_NAME are still found through XFetchName.
  if (!Title.empty()) return Title;
  char* Name = nullptr;
  if (XFetchName(D, W, &Name) && Name != nullptr) {
    Title = Name;
    XFree(Name);
  }
  return Title;
}

void CollectNamed(Display* D, Window W, std::vector<Session::Window>& Out) {
  XWindowAttributes A;
  // Only viewable windows are reported, a parent before its children, but the search also goes
  // below windows that are hidden or untitled.
  if (XGetWindowAttributes(D, W, &A) && A.map_state == IsViewable) {
    const std::string Title = WindowTitle(D, W);
    int X = 0, Y = 0;
    Window Ignored = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame; this turns the window's origin into root coordinates.
    XTranslateCoordinates(D, W, DefaultRootWindow(D), 0, 0, &X, &Y, &Ignored);
    if (!Title.empty()) Out.push_back({Title, Box{X, Y, A.width, A.height}});
  }
  Window Root = 0, Parent = 0;
  Window* Children = nullptr;
  unsigned Count = 0;
  if (!XQueryTree(D, W, &Root, &Parent, &Children, &Count)) return;
  for (unsigned I = 0; I < Count; ++I) CollectNamed(D, Children[I], Out);
  if (Children) XFree(Children);
}

// The first viewable window below W titled Title.
std::optional<Window> FindNamed(Display* D, Window W, const std::string& Title) {
  XWindowAttributes A;
  if (XGetWindowAttributes(D, W, &A) && A.map_state == IsViewable && WindowTitle(D, W) == Title)
    return W;
  Window Root = 0, Parent = 0;
  Window* Children = nullptr;
  unsigned Count = 0;
  if (!XQueryTree(D, W, &Root, &Parent, &Children, &Count)) return std::nullopt;
  std::optional<Window> Found;
  // The loop stops at the first match rather than returning, so that the list of children is still
  // freed.
  for (unsigned I = 0; I < Count && !Found; ++I) Found = FindNamed(D, Children[I], Title);
  if (Children) XFree(Children);
  return Found;
}

bool WaitUntil(const std::function<bool()>& Done, Ms Timeout) {
  const auto Deadline = Clock::now() + Timeout;
  // Done is asked before the clock, so it runs at least once even with a zero timeout, and once
  // more after the last sleep.
  while (!Done()) {
    if (Clock::now() >= Deadline) return false;
    Sleep(Ms(20));
  }
  return true;
}

// The 32-bit items of W's property Name (windows, atoms, cardinals).
std::vector<unsigned long> Property32(Display* D, Window W, const char* Name) {
  Atom Type = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  std::vector<unsigned long> Items;
  if (XGetWindowProperty(D, W, XInternAtom(D, Name, False), 0, 1024, False, AnyPropertyType, &Type,
                         &Format, &Count, &After, &Data) == Success &&
      Data != nullptr && Format == 32) {
    // Xlib hands out 32-bit items as an array of C longs, eight bytes apart on 64-bit Linux, so
    // reading them as uint32_t would give wrong values.
    const auto* Longs = reinterpret_cast<const unsigned long*>(Data);
    Items.assign(Longs, Longs + Count);
  }
  if (Data) XFree(Data);
  return Items;
}

unsigned long FirstOf(const std::vector<unsigned long>& Items) {
  // A missing or empty property reads as 0, which is also X's None, so callers can compare without
  // a separate check.
  return Items.empty() ? 0 : Items.front();
}

// The window the window manager reports active.
unsigned long ActiveWindow(Display* D) {
  return FirstOf(Property32(D, DefaultRootWindow(D), "_NET_ACTIVE_WINDOW"));
}

// A window manager's message about Target, sent to the root window as EWMH says.
void SendToWindowManager(Display* D, Window Target, const char* Type, long First) {
  XEvent E{};
  E.xclient.type = ClientMessage;
  E.xclient.window = Target;
  E.xclient.message_type = XInternAtom(D, Type, False);
  E.xclient.format = 32;
  E.xclient.data.l[0] = First;
  E.xclient.data.l[1] = CurrentTime;
  // The event goes to the root window, but the masks route it to the client that manages the
  // root's children, which is the window manager.
  XSendEvent(D, DefaultRootWindow(D), False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
  // XSync makes sure the server has handled the request; the manager acts on it later, so callers
  // wait for the resulting property.
  XSync(D, False);
}

std::string MakeTempDir() {
  std::string Pattern = (std::filesystem::temp_directory_path() / "wispvire-e2e-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so Pattern needs to be a writable string
  // and is itself the result.
  if (mkdtemp(Pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return Pattern;
}

std::string ReadFile(const std::string& Path) {
  // A file that cannot be opened gives an empty string, so a log not yet written reads as no
  // output.
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

}  // namespace

bool SavePng(const Image& Picture, const std::string& Path) {
  if (Picture.Empty()) return false;
  std::string Raw;
  // One filter byte goes before each row of three-byte pixels: a 2 x 2 picture takes 2 * (2 * 3 +
  // 1) = 14 bytes.
  Raw.reserve(size_t(Picture.Height) * (size_t(Picture.Width) * 3 + 1));
  for (int Y = 0; Y < Picture.Height; ++Y) {
    Raw.push_back(0);  // no filter
    for (int X = 0; X < Picture.Width; ++X) {
      const uint32_t P = Picture.At(X, Y);
      // Pixels are 0xRRGGBB. The casts to char keep the low eight bits, so the shifts need no
      // masks.
      Raw.push_back(char(P >> 16));
      Raw.push_back(char(P >> 8));
      Raw.push_back(char(P));
    }
  }
  // Packed goes in as the room available, the worst case for this input, and comes out as the
  // bytes used; the string is then cut to that.
  uLongf Packed = compressBound(uLong(Raw.size()));
  std::string Deflated(Packed, '\0');
  if (compress2(reinterpret_cast<Bytef*>(Deflated.data()), &Packed,
                reinterpret_cast<const Bytef*>(Raw.data()), uLong(Raw.size()), 6) != Z_OK) {
    return false;
  }
  Deflated.resize(Packed);
  std::string Header;
  PutBigEndian(Header, uint32_t(Picture.Width));
  PutBigEndian(Header, uint32_t(Picture.Height));
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  Header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  std::ofstream File(Path, std::ios::binary);
  File.write("\x89PNG\r\n\x1a\n", 8);
  PutChunk(File, "IHDR", Header);
  PutChunk(File, "IDAT", Deflated);
  PutChunk(File, "IEND", "");
  // The stream keeps its failure flag, so one check here covers the open and the writes. A failed
  // write can leave a partial file.
  return bool(File);
}

Image Shrink(const Image& Picture, int S) {
  // Larger factors keep the top-left pixel of each S x S block, without averaging, and drop an
  // incomplete edge: width 1025 at S = 2 becomes 512. MixedBlocks counts the blocks where this
  // loses detail.
  if (S == 1) return Picture;
  Image Out;
  Out.Width = Picture.Width / S;
  Out.Height = Picture.Height / S;
  Out.Pixels.reserve(size_t(Out.Width) * size_t(Out.Height));
  for (int Y = 0; Y < Out.Height; ++Y) {
    for (int X = 0; X < Out.Width; ++X) Out.Pixels.push_back(Picture.At(X * S, Y * S));
  }
  return Out;
}

int MixedBlocks(const Image& Picture, int S) {
  int Mixed = 0;
  // Only whole blocks are compared, matching what Shrink keeps. With S = 1 a block is a single
  // pixel, so the count is 0.
  for (int By = 0; By + S <= Picture.Height; By += S) {
    for (int Bx = 0; Bx + S <= Picture.Width; Bx += S) {
      const uint32_t First = Picture.At(Bx, By);
      bool Uniform = true;
      for (int Y = By; Y < By + S && Uniform; ++Y) {
        for (int X = Bx; X < Bx + S && Uniform; ++X) Uniform = Picture.At(X, Y) == First;
      }
      Mixed += Uniform ? 0 : 1;
    }
  }
  return Mixed;
}

// ---------------------------------------------------------------------------
// Child

Child::Child(const std::vector<std::string>& Argv, const std::vector<std::string>& Env,
             const std::string& Dir, const std::string& LogPath, int PassFd) {
  // Everything the child needs is prepared before the fork.
  std::vector<char*> Args;
  Args.reserve(Argv.size() + 1);
  // The pointers refer to the caller's strings, which live until the constructor returns. Between
  // fork and exec the child then only makes system calls, as it must if other threads held locks,
  // such as the allocator's, at the fork.
  for (const std::string& A : Argv) Args.push_back(const_cast<char*>(A.c_str()));
  Args.push_back(nullptr);
  std::vector<std::string> EnvStrings;
  for (char** E = environ; *E != nullptr; ++E) {
    const std::string Entry = *E;
    const std::string Name = Entry.substr(0, Entry.find('='));
    bool Overridden = false;
    // Names are compared up to the equals sign, so "DISPLAY=:5" in Env replaces an inherited
    // "DISPLAY=:0" instead of standing beside it.
    for (const std::string& O : Env) Overridden |= O.substr(0, O.find('=')) == Name;
    if (!Overridden) EnvStrings.push_back(Entry);
  }
  EnvStrings.insert(EnvStrings.end(), Env.begin(), Env.end());
  std::vector<char*> Envp;
  Envp.reserve(EnvStrings.size() + 1);
  // Pointers are taken only once EnvStrings is complete, because growing the vector could move the
  // strings they point into.
  for (const std::string& E : EnvStrings) Envp.push_back(const_cast<char*>(E.c_str()));
  Envp.push_back(nullptr);
  // Read before the fork, so that the child can tell whether its parent is still the same process.
  const pid_t Parent = getpid();
  // Opened before the child's chdir, so a relative LogPath counts from the parent's directory. An
  // earlier log at that path is emptied.
  const int Log = open(LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

  Pid_ = fork();
  if (Pid_ < 0) throw std::runtime_error("fork failed");
  if (Pid_ == 0) {
    // A group of its own lets Stop reach the child's descendants through kill(-Pid_). The parent
    // makes the same call after the fork, so the group exists whichever of the two runs first.
    setpgid(0, 0);
    // The kernel kills the child if the parent dies without running destructors. The next check
    // covers a parent that died before this took effect.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != Parent) _exit(127);
    if (chdir(Dir.c_str()) != 0) _exit(127);
    const int Null = open("/dev/null", O_RDONLY);
    if (Null >= 0) dup2(Null, 0);
    if (Log >= 0) {
      dup2(Log, 1);
      dup2(Log, 2);
    }
    // dup2 gives a copy without close-on-exec, but does nothing when both numbers are 3, so in
    // that case the flag is cleared by hand.
    if (PassFd == 3) fcntl(3, F_SETFD, 0);
    if (PassFd >= 0 && PassFd != 3) dup2(PassFd, 3);
    execve(Args[0], Args.data(), Envp.data());
    // _exit skips the exit handlers and stream buffers copied from the parent. A program that
    // cannot be started is seen as exit code 127.
    _exit(127);
  }
  setpgid(Pid_, Pid_);
  if (Log >= 0) close(Log);
}

Child::~Child() {
  Stop();
}

bool Child::Running() {
  // Once the status is stored the process has been reaped and its number may be reused, so it is
  // not waited for again.
  if (Status_) return false;
  int WaitStatus = 0;
  if (waitpid(Pid_, &WaitStatus, WNOHANG) == Pid_) {
    // Death by a signal is told as a shell does: exit code 3 stays 3, while SIGKILL (9) gives 137.
    Status_ = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus);
    kill(-Pid_, SIGKILL);  // anything the child left behind in its group
    return false;
  }
  return true;
}

void Child::Signal(int Number) {
  // Asking Running first avoids signalling a number that no longer belongs to the child. The
  // signal goes to the process alone, not to its group.
  if (Running()) kill(Pid_, Number);
}

std::optional<int> Child::WaitExit(Ms Timeout) {
  const auto Deadline = Clock::now() + Timeout;
  while (Running()) {
    // No value means the time ran out and the child is still running; it is not stopped here.
    if (Clock::now() >= Deadline) return std::nullopt;
    Sleep(Ms(5));
  }
  return Status_;
}

void Child::Stop() {
  if (!Running()) return;
  // The group gets two seconds to end by itself before SIGKILL. If the child exits in that time,
  // Running kills what is left of the group.
  kill(-Pid_, SIGTERM);
  if (WaitExit(Ms(2000))) return;
  kill(-Pid_, SIGKILL);
  WaitExit(Ms(5000));
}

// ---------------------------------------------------------------------------
// Scratch

Scratch::Scratch() : Path_(MakeTempDir()) {}

Scratch::~Scratch() {
  std::error_code Ignored;
  std::filesystem::remove_all(Path_, Ignored);
}

// ---------------------------------------------------------------------------
// Session

Session::Session(const SessionOptions& Options) : Options_(Options), TempDir_(MakeTempDir()) {
  // The handler is process-wide and is in place before the first connection, so it covers requests
  // made while starting up too.
  XSetErrorHandler(&IgnoreXErrors);
  if (Options_.Server) StartServer();
  if (Options_.Server && !Options_.Resources.empty()) {
    // As xrdb leaves them: the text on the root window, read by every client that connects.
    XChangeProperty(Display_, DefaultRootWindow(Display_), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Options_.Resources.data()),
                    int(Options_.Resources.size()));
    // The server has the resources before the window manager or the game connects, since clients
    // read them when they open the display.
    XSync(Display_, False);
  }
  if (Options_.Server && Options_.WindowManager) StartWindowManager();
}

Session::~Session() {
  // The order matters: the game ends while its display still exists, our connection closes before
  // the server does, and the folder goes last because the processes write their logs in it.
  Game_.reset();
  if (Display_) XCloseDisplay(Display_);
  WindowManager_.reset();
  Server_.reset();
  std::error_code Ignored;
  std::filesystem::remove_all(TempDir_, Ignored);
}

void Session::StartServer() {
  // Xvfb picks a free display number itself and writes it to the pipe once it listens.
  int Pipe[2];
  // Close-on-exec keeps the read end out of Xvfb; Child passes the write end on as descriptor 3,
  // the number given to -displayfd.
  if (pipe2(Pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const std::string Screen = std::to_string(Options_.Width) + "x" +
                             std::to_string(Options_.Height) + "x" + std::to_string(Options_.Depth);
  std::vector<std::string> Command{WV_E2E_XVFB, "-displayfd", "3",   "-screen", "0",
                                   Screen,      "-nolisten",  "tcp", "-noreset"};
  if (!Options_.Without.empty()) Command.insert(Command.end(), {"-extension", Options_.Without});
  Server_ = std::make_unique<Child>(Command, std::vector<std::string>{}, "/",
                                    TempDir_ + "/xvfb.log", Pipe[1]);
  // With our copy of the write end closed, read reports end of file if Xvfb dies, and the loop
  // below stops without waiting for the deadline.
  close(Pipe[1]);
  std::string Number;
  const auto Deadline = Clock::now() + Ms(15000);
  // The number can arrive in pieces, and only the newline shows it is whole: "1" followed by "2\n"
  // is display 12. The short poll lets the deadline be checked when nothing arrives.
  while (Number.find('\n') == std::string::npos && Clock::now() < Deadline) {
    pollfd P{Pipe[0], POLLIN, 0};
    if (poll(&P, 1, 100) <= 0) continue;
    char Buffer[16];
    const ssize_t Got = read(Pipe[0], Buffer, sizeof Buffer);
    if (Got <= 0) break;
    Number.append(Buffer, size_t(Got));
  }
  close(Pipe[0]);
  if (Number.find('\n') == std::string::npos) throw std::runtime_error("Xvfb did not start");
  DisplayNumber_ = std::stoi(Number);
  const std::string Name = ":" + std::to_string(DisplayNumber_);
  // Connecting shares the 15 seconds with the wait for the number, rather than getting a fresh
  // allowance.
  while (Display_ == nullptr && Clock::now() < Deadline) {
    Display_ = XOpenDisplay(Name.c_str());
    if (Display_ == nullptr) Sleep(Ms(20));
  }
  if (Display_ == nullptr) throw std::runtime_error("cannot connect to Xvfb " + Name);
}

void Session::StartWindowManager() {
  // Settings and cache folders inside the session's own keep the user's Openbox configuration from
  // changing how windows behave.
  const std::vector<std::string> Env = {"DISPLAY=:" + std::to_string(DisplayNumber_),
                                        "XDG_CONFIG_HOME=" + TempDir_ + "/config",
                                        "XDG_CACHE_HOME=" + TempDir_ + "/cache"};
  WindowManager_ = std::make_unique<Child>(std::vector<std::string>{WV_E2E_OPENBOX, "--sm-disable"},
                                           Env, "/", TempDir_ + "/openbox.log");
  // It manages once it owns the screen's selection and names its check window on the root.
  const Atom Selection = XInternAtom(Display_, "WM_S0", False);
  const bool Managing = WaitUntil(
      [&] {
        return XGetSelectionOwner(Display_, Selection) != None &&
               FirstOf(Property32(Display_, DefaultRootWindow(Display_),
                                  "_NET_SUPPORTING_WM_CHECK")) != 0;
      },
      Ms(15000));
  if (!Managing)
    throw std::runtime_error("Openbox did not start: see " + TempDir_ + "/openbox.log");
}

const std::string& GamePath() {
  // Worked out on the first call and kept, so later changes to the variable have no effect. An
  // empty variable counts as unset.
  static const std::string Path = [] {
    const char* Given = std::getenv("WV_E2E_GAME");
    return std::string(Given != nullptr && *Given != '\0' ? Given : WV_E2E_GAME);
  }();
  return Path;
}

void Session::LaunchGame() {
  LaunchProgram(GamePath());
}

void Session::LaunchProgram(const std::string& Path) {
  // Without a WorkDir the program starts in the game's folder, even when Path names another
  // program.
  const std::string Dir = Options_.WorkDir.empty()
                              ? std::filesystem::path(GamePath()).parent_path().string()
                              : Options_.WorkDir;
  std::vector<std::string> Env = {"SDL_AUDIODRIVER=" + Options_.AudioDriver,
                                  "SDL_DISKAUDIOFILE=" + TempDir_ + "/audio.raw",
                                  "SDL_VIDEODRIVER=x11", "XDG_CONFIG_HOME=" + TempDir_ + "/config"};
  if (Options_.Server) Env.push_back("DISPLAY=:" + std::to_string(DisplayNumber_));
  for (const std::string& Own : Options_.Env) {
    // The equals sign stays in Name so that only the same variable is replaced, not one whose name
    // merely begins alike.
    const std::string Name = Own.substr(0, Own.find('=') + 1);
    std::erase_if(Env, [&](const std::string& E) { return E.rfind(Name, 0) == 0; });
    Env.push_back(Own);
  }
  // The old game is stopped first. Assigning the new Child directly would start it while the old
  // one still ran, with both using the same log and sound file.
  Game_.reset();
  // Taken before the fork, so times measured from it include starting the process.
  LaunchedAt_ = Clock::now();
  std::vector<std::string> Argv = {Path};
  Argv.insert(Argv.end(), Options_.GameArgs.begin(), Options_.GameArgs.end());
  Game_ = std::make_unique<Child>(Argv, Env, Dir, TempDir_ + "/game.log");
}

std::optional<int> Session::WaitGameExit(Ms Timeout) {
  // No value stands both for a game that was not launched and for one still running at the
  // timeout.
  if (!Game_) return std::nullopt;
  return Game_->WaitExit(Timeout);
}

void Session::SignalGame(int Number) {
  if (Game_) Game_->Signal(Number);
}

std::string Session::GameStderr() const {
  // The log holds standard output as well as standard error, for the latest launch only, since
  // Child empties it on opening.
  return ReadFile(TempDir_ + "/game.log");
}

void Session::MoveTo(int X, int Y) {
  // At scale 2 the point (100, 50) becomes the server's pixel (200, 100).
  XTestFakeMotionEvent(Display_, DefaultScreen(Display_), X * Scale(), Y * Scale(), CurrentTime);
  XSync(Display_, False);
}

void Session::Click(unsigned Button) {
  XTestFakeButtonEvent(Display_, Button, True, CurrentTime);
  // Syncing before the pause means the server has the press, and the ten milliseconds really lie
  // between press and release.
  XSync(Display_, False);
  Sleep(Ms(10));
  XTestFakeButtonEvent(Display_, Button, False, CurrentTime);
  XSync(Display_, False);
}

void Session::Key(unsigned long Sym) {
  // Only the key itself is pressed, so a symbol that needs Shift arrives as the unshifted one;
  // KeyWith holds a modifier.
  const KeyCode Code = XKeysymToKeycode(Display_, KeySym(Sym));
  XTestFakeKeyEvent(Display_, Code, True, CurrentTime);
  XSync(Display_, False);
  Sleep(Ms(10));
  XTestFakeKeyEvent(Display_, Code, False, CurrentTime);
  XSync(Display_, False);
}

void Session::KeyWith(unsigned long Modifier, unsigned long Sym) {
  const KeyCode Held = XKeysymToKeycode(Display_, KeySym(Modifier));
  XTestFakeKeyEvent(Display_, Held, True, CurrentTime);
  XSync(Display_, False);
  Sleep(Ms(10));
  // Key returns after its release has been synced, so the modifier is held for the whole stroke.
  Key(Sym);
  XTestFakeKeyEvent(Display_, Held, False, CurrentTime);
  XSync(Display_, False);
}

Image Session::Grab() const {
  return Grab(Box{0, 0, Width(), Height()});
}

Image Session::Grab(const Box& Area) const {
  const int S = Scale();
  // At scale 2, Box{10, 20, 30, 40} reads 60 x 80 pixels from (20, 40) and returns a picture of 30
  // x 40.
  return Shrink(GrabPixels(Box{Area.X * S, Area.Y * S, Area.W * S, Area.H * S}), S);
}

Image Session::GrabScreen() const {
  return GrabPixels(Box{0, 0, Options_.Width, Options_.Height});
}

Image Session::GrabPixels(const Box& Area) const {
  Image Out;
  XImage* Shot = XGetImage(Display_, DefaultRootWindow(Display_), Area.X, Area.Y, unsigned(Area.W),
                           unsigned(Area.H), AllPlanes, ZPixmap);
  // An area reaching outside the screen is an X error, which the handler drops; the caller then
  // gets an empty picture.
  if (Shot == nullptr) return Out;
  Out.Width = Area.W;
  Out.Height = Area.H;
  Out.Pixels.resize(size_t(Area.W) * size_t(Area.H));
  // With this layout the four bytes can be copied as they are; for others XGetPixel does the
  // unpacking, at the cost of a call per pixel.
  const bool Fast = Shot->bits_per_pixel == 32 && Shot->red_mask == 0xFF0000 &&
                    Shot->green_mask == 0xFF00 && Shot->blue_mask == 0xFF &&
                    Shot->byte_order == LSBFirst;
  for (int Y = 0; Y < Area.H; ++Y) {
    const char* Row = Shot->data + size_t(Y) * size_t(Shot->bytes_per_line);
    for (int X = 0; X < Area.W; ++X) {
      uint32_t P = 0;
      if (Fast) {
        std::memcpy(&P, Row + size_t(X) * 4, 4);
      } else {
        P = uint32_t(XGetPixel(Shot, X, Y));
      }
      // The unused top byte is cleared so that equal colours compare equal.
      Out.Pixels[size_t(Y) * size_t(Area.W) + size_t(X)] = P & 0xFFFFFF;
    }
  }
  XDestroyImage(Shot);
  return Out;
}

Image Session::GrabUntil(const std::function<bool(const Image&)>& Ready, Ms Timeout,
                         bool* Accepted) const {
  const auto Deadline = Clock::now() + Timeout;
  Image Last;
  bool Ok = false;
  // At least one picture is taken even with a zero timeout. The last one is returned whether or
  // not Ready took it, so Accepted is what tells a timeout apart.
  do {
    Last = Grab();
    Ok = Ready(Last);
    if (!Ok) Sleep(Ms(20));
  } while (!Ok && Clock::now() < Deadline);
  if (Accepted) *Accepted = Ok;
  return Last;
}

size_t Session::AudioFrames() const {
  struct stat S {};
  if (stat((TempDir_ + "/audio.raw").c_str(), &S) != 0) return 0;
  // A frame is two 16-bit samples, four bytes, so 176400 bytes are 44100 frames. Before the file
  // exists the count is 0.
  return size_t(S.st_size) / 4;
}

std::vector<int16_t> Session::AudioSamples() const {
  const std::string Bytes = ReadFile(TempDir_ + "/audio.raw");
  // Rounding down drops a frame still being written: 10 bytes give 4 samples, and 8 bytes are
  // copied.
  std::vector<int16_t> Samples(Bytes.size() / 4 * 2);
  std::memcpy(Samples.data(), Bytes.data(), Samples.size() * 2);
  return Samples;
}

std::optional<Session::Window> Session::WaitForWindow(
    const std::function<bool(const Window&)>& Match, Ms Timeout) const {
  const auto Deadline = Clock::now() + Timeout;
  do {
    for (const Window& W : NamedWindows()) {
      // Match sees areas already divided by the scale, as NamedWindows returns them.
      if (Match(W)) return W;
    }
    Sleep(Ms(50));
  } while (Clock::now() < Deadline);
  return std::nullopt;
}

bool Session::PointerGrabbed() const {
  // X has no query for a grab, so this tries one: AlreadyGrabbed means another client holds the
  // pointer. A grab that succeeds is released at once, so as not to take the game's input.
  const int Result = XGrabPointer(Display_, DefaultRootWindow(Display_), False, ButtonPressMask,
                                  GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  if (Result == GrabSuccess) XUngrabPointer(Display_, CurrentTime);
  XSync(Display_, False);
  return Result == AlreadyGrabbed;
}

std::optional<bool> Session::SystemCursorVisible() const {
  int Event = 0, Error = 0;
  if (!XFixesQueryExtension(Display_, &Event, &Error)) return std::nullopt;
  XFixesCursorImage* Cursor = XFixesGetCursorImage(Display_);
  if (Cursor == nullptr) return std::nullopt;
  bool Visible = false;
  for (int I = 0; I < int(Cursor->width) * int(Cursor->height); ++I) {
    // The top byte of a cursor pixel is its alpha, so a single pixel that is not fully transparent
    // makes the cursor count as visible.
    Visible |= ((Cursor->pixels[I] >> 24) & 0xFF) != 0;
  }
  XFree(Cursor);
  return Visible;
}

unsigned long Session::GameWindow() const {
  const ::Window Root = DefaultRootWindow(Display_);
  if (!WindowManager_) return FindNamed(Display_, Root, "Wispvire").value_or(0);
  // A minimised client is not viewable, but stays in the manager's list.
  for (const unsigned long W : Property32(Display_, Root, "_NET_CLIENT_LIST")) {
    if (WindowTitle(Display_, W) == "Wispvire") return W;
  }
  return 0;
}

bool Session::GiveFocus(unsigned long Target) {
  if (WindowManager_) {
    // With a window manager the focus is its to give, so it is asked, and its own property
    // confirms the change.
    SendToWindowManager(Display_, Target, "_NET_ACTIVE_WINDOW", 2);  // 2: as the user asked
    return WaitUntil([&] { return ActiveWindow(Display_) == Target; }, Ms(5000));
  }
  // Focusing a window that is not viewable is an error the handler drops; the wait below then
  // times out and returns false.
  XSetInputFocus(Display_, Target, RevertToParent, CurrentTime);
  XSync(Display_, False);
  return WaitUntil(
      [&] {
        ::Window Focus = 0;
        int Revert = 0;
        XGetInputFocus(Display_, &Focus, &Revert);
        return Focus == Target;
      },
      Ms(2000));
}

bool Session::FocusElsewhere() {
  if (Elsewhere_ == 0) {
    // One pixel in the screen's bottom-right corner, away from what the tests look at:
    // undecorated, at the place it asks for, taking the focus when given it.
    const ::Window Root = DefaultRootWindow(Display_);
    // Created on the first call and kept for later ones; it lasts as long as the connection.
    Elsewhere_ =
        XCreateSimpleWindow(Display_, Root, Options_.Width - 1, Options_.Height - 1, 1, 1, 0, 0, 0);
    XStoreName(Display_, Elsewhere_, "elsewhere");
    XWMHints Hints{};
    Hints.flags = InputHint;
    Hints.input = True;
    XSetWMHints(Display_, Elsewhere_, &Hints);
    XSizeHints Place{};
    Place.flags = USPosition | PPosition;
    XSetWMNormalHints(Display_, Elsewhere_, &Place);
    // The items are longs because Xlib takes 32-bit property data in that form.
    const long NoDecorations[5] = {2, 0, 0, 0, 0};  // flags: decorations; decorations: none
    const Atom Motif = XInternAtom(Display_, "_MOTIF_WM_HINTS", False);
    XChangeProperty(Display_, Elsewhere_, Motif, Motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(NoDecorations), 5);
    XMapRaised(Display_, Elsewhere_);
    XSync(Display_, False);
    // Mapped, and with a window manager managed, before it can take the focus.
    WaitUntil(
        [&] {
          XWindowAttributes A;
          return XGetWindowAttributes(Display_, Elsewhere_, &A) && A.map_state == IsViewable &&
                 (!WindowManager_ ||
                  FirstOf(Property32(Display_, Elsewhere_, "WM_STATE")) == unsigned(NormalState));
        },
        Ms(3000));
  }
  return GiveFocus(Elsewhere_);
}

bool Session::FocusGame() {
  const unsigned long Game = GameWindow();
  // A missing window throws, while false means that the window exists but did not get the focus in
  // time.
  if (Game == 0) throw std::runtime_error("no game window to focus");
  return GiveFocus(Game);
}

bool Session::MinimizeGame() {
  if (!WindowManager_) throw std::runtime_error("minimising needs SessionOptions::WindowManager");
  const unsigned long Game = GameWindow();
  if (Game == 0) throw std::runtime_error("no game window to minimise");
  // A request to iconify goes through the root window like the others; WM_STATE on the game's
  // window shows when the manager has done it.
  SendToWindowManager(Display_, Game, "WM_CHANGE_STATE", IconicState);
  return WaitUntil(
      [&] { return FirstOf(Property32(Display_, Game, "WM_STATE")) == unsigned(IconicState); },
      Ms(5000));
}

bool Session::ShowDesktop(int Number) {
  if (!WindowManager_) throw std::runtime_error("desktops need SessionOptions::WindowManager");
  const ::Window Root = DefaultRootWindow(Display_);
  // Desktops count from 0, so 1 is the second one.
  SendToWindowManager(Display_, Root, "_NET_CURRENT_DESKTOP", Number);
  return WaitUntil(
      [&] {
        return FirstOf(Property32(Display_, Root, "_NET_CURRENT_DESKTOP")) == unsigned(Number);
      },
      Ms(5000));
}

void Session::PlaceGameWindow(const Box& Area) {
  const std::optional<::Window> Game = FindNamed(Display_, DefaultRootWindow(Display_), "Wispvire");
  if (!Game) throw std::runtime_error("no game window to place");
  // Area is in the server's pixels, not divided by the scale as in MoveTo. This does not wait for
  // the result, and a window manager may alter the request.
  XMoveResizeWindow(Display_, *Game, Area.X, Area.Y, unsigned(Area.W), unsigned(Area.H));
  XSync(Display_, False);
}

std::vector<Session::Window> Session::NamedWindows() const {
  std::vector<Window> Found;
  CollectNamed(Display_, DefaultRootWindow(Display_), Found);
  const int S = Scale();
  // Brings the areas into the coordinates MoveTo takes. Division drops the fraction: at scale 2,
  // an X of 301 becomes 150.
  for (Window& W : Found) W.Area = Box{W.Area.X / S, W.Area.Y / S, W.Area.W / S, W.Area.H / S};
  return Found;
}

void Session::SaveArtifact(const Image& Picture, const std::string& Name) const {
  std::error_code Ignored;
  std::filesystem::create_directories(WV_E2E_ARTIFACTS, Ignored);
  // The result is not checked, so a picture that cannot be saved does not fail the test by itself.
  SavePng(Picture, std::string(WV_E2E_ARTIFACTS) + "/" + Name + ".png");
}

}  // namespace e2e
