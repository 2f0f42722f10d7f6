/*
 * Routes message boxes to the hook if set, else to the backend, else to standard error.
 */
#include "platform/system/Dialogs.h"

#include <cstdio>

namespace platform {
namespace {
TMessageBoxHook Hook;
}

void ReportEventError(const char* What) {
  MessageBoxA(nullptr, What, "Wispvire", MB_OK);
}

void SetMessageBoxHook(TMessageBoxHook NewHook) {
  Hook = std::move(NewHook);
}

int MessageBoxA(void* /*Owner*/, const std::string& Text, const std::string& Caption,
                unsigned /*Type*/) {
  if (Hook) {
    Hook(Text, Caption);
    return 1;
  }
  if (!backend::ShowBox(Text, Caption))
    std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Text.c_str());
  return 1;  // IDOK
}

void Halt(int ExitCode) {
  // Unwinds the stack up to the handler, so locals on the way are destroyed, unlike with exit().
  throw THalt{ExitCode};
}

}  // namespace platform
