// Modal message boxes with an OK button, and the end of the program.
#pragma once
#include <functional>
#include <string>

namespace platform {

constexpr unsigned MB_OK = 0;

// Shows a modal box with Text, Caption and an OK button and returns when it is closed.
// Without a display the text goes to standard error. Owner may be null.
int MessageBoxA(void* Owner, const std::string& Text, const std::string& Caption, unsigned Type);

// An error that stopped one event of the game (an unreadable media file, say), shown in a
// box titled "Wispvire"; the program goes on.
void ReportEventError(const char* What);

// Tests capture message boxes instead of showing them; an empty hook shows them again.
using TMessageBoxHook = std::function<void(const std::string& Text, const std::string& Caption)>;
void SetMessageBoxHook(TMessageBoxHook Hook);

// Thrown by Halt; the application's loop turns it into the process's exit code.
// It is no std::exception, so the event guards let it through.
struct THalt {
  int ExitCode;
};
[[noreturn]] void Halt(int ExitCode);

// Seam, defined by the backend (backends/README.md): shows a modal box with Text, Caption
// and an OK button on the backend's display until it is closed; false when there is none
// to show it on.
namespace backend {
bool ShowBox(const std::string& Text, const std::string& Caption);
}  // namespace backend

}  // namespace platform
