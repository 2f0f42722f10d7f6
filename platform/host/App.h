// Seam, defined by the backend (backends/README.md): the application object of the program
// start. It takes the title, creates the main form and runs the message loop over the
// backend's window, screen, events and timer, through one THost (platform/host/Host.h).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Form.h"
#include "platform/host/StartOptions.h"

namespace platform {

class THost;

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
  // FormCreate.
  template <class T>
  void CreateForm(T*& Reference) {
    auto Form = std::make_unique<T>();
    Reference = Form.get();
    Adopt(std::move(Form));
  }

  // Runs the loop until the main form closes, destroys the form, and returns the
  // program's exit code.
  int Run();

 private:
  void Adopt(std::unique_ptr<TForm> Form);
  std::unique_ptr<THost> Host_;
};

extern TApplication Application;

}  // namespace platform
