// The application object of the program start: it takes the title and the command line,
// creates the main form over one THost (platform/host/Host.h) on the devices the backend's
// display gives, and runs it until it ends. The order and the exit code are the core's; the
// backend opens its display, keeps the player's preferences where its platform keeps them,
// and runs the form in its window (platform/host/Loop.h gives the loop's pass).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/Scale.h"
#include "platform/host/Form.h"
#include "platform/host/StartOptions.h"

namespace platform {

class THost;
class TPreferences;
struct TDevices;

// Owns the host that runs the main form.
class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  std::string Title;
  // The program's arguments, its name left out: the backend reads its own options there.
  std::vector<std::string> Arguments;

  // Takes the command line of the program start; --version is answered here and ends the
  // program before any window opens.
  void Initialize(int Count, char** Values) {
    Arguments.assign(Values + 1, Values + Count);
    if (VersionWritten(Arguments, stdout)) std::exit(0);
  }

  // Creates the main form, sets Reference to it before its FormCreate runs, and runs
  // FormCreate. Nothing starts where the display cannot show the game.
  template <class T>
  void CreateForm(T*& Reference) {
    auto Form = std::make_unique<T>();
    Reference = Form.get();
    Adopt(std::move(Form));
  }

  // Runs the form until it closes, destroys it, and returns the program's exit code: the
  // form's, 1 when it could not be shown. Where the platform drives the program (a page),
  // returns 0 while the form still runs.
  int Run();

  // The screen the game is shown on changed its scale or size (its window moved to another
  // monitor): the logical screen follows the same rule as at the start, the player's block
  // still first. The form lays out for it at its next scene; the backend fits the frame
  // meanwhile.
  void ScreenChanged(const TPhysicalScreen& Physical);

 private:
  void Adopt(std::unique_ptr<TForm> Form);
  TScreenSize Logical(const TPhysicalScreen& Physical) const;
  std::unique_ptr<TPreferences> Preferences_;
  TStartOptions Options_;  // read from Arguments once, when the form is adopted
  std::unique_ptr<THost> Host_;
};

extern TApplication Application;

// Seams, defined by the backend (backends/README.md): the application's platform.
namespace backend {
// Opens the display the game is shown on. Returns a sentence for the player saying why the
// game cannot be shown there, or "" when it can; then Physical holds the screen's size in
// device pixels (left 0 where there is no screen) and the platform's scale, and Devices any
// device of the backend's own choice (a sound output, a clock).
std::string OpenDisplay(TPhysicalScreen& Physical, TDevices& Devices);
// The player's preferences, read from where this platform keeps them.
std::unique_ptr<TPreferences> LoadPreferences();
// Runs the host's form in a window, the whole screen or the window the player chose, until
// it ends; or, where the platform drives the program, starts it and returns. False when no
// window could be opened.
bool RunForm(THost& Host, TPreferences& Preferences, bool Windowed);
// The program ends with ExitCode: the display closes.
void EndProgram(int ExitCode);
}  // namespace backend

}  // namespace platform
