// Message boxes in the browser: a box in the page over the game. The page cannot wait
// inside a call, so the box returns at once and the game is held instead: no tick and
// no input reach it until the player presses OK.
#include <emscripten.h>

#include <cstdio>

#include "platform/Dialogs.h"
#include "platform/WebBackend.h"

namespace platform {
namespace {
TMessageBoxHook Hook;

// NOLINTNEXTLINE: the body is JavaScript
EM_JS(int, wv_show_message_box, (const char* Text, const char* Caption), {
  if (!Module.wvApp) return 0;
  Module.wvApp.messageBox(UTF8ToString(Text), UTF8ToString(Caption));
  return 1;
});

// NOLINTNEXTLINE: the body is JavaScript
EM_JS(int, wv_message_box_open, (), { return (Module.wvApp && Module.wvApp.messageBoxOpen()) ? 1 : 0; });

}  // namespace

void SetMessageBoxHook(TMessageBoxHook NewHook) { Hook = std::move(NewHook); }

int MessageBoxA(void* /*Owner*/, const std::string& Text, const std::string& Caption,
                unsigned /*Type*/) {
  if (Hook) {
    Hook(Text, Caption);
    return 1;
  }
  if (wv_show_message_box(Text.c_str(), Caption.c_str()) == 0)
    std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Text.c_str());
  return 1;  // IDOK
}

void Halt(int ExitCode) { throw THalt{ExitCode}; }

namespace web {
bool MessageBoxOpen() { return wv_message_box_open() != 0; }
}  // namespace web

}  // namespace platform
