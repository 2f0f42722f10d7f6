// Message boxes in the browser: a box in the page over the game. The page cannot wait
// inside a call, so the box returns at once and the game is held instead: no tick and
// no input reach it until the player presses OK.
#include <emscripten.h>

#include "backends/web/WebBackend.h"
#include "platform/system/Dialogs.h"
#include "platform/system/Files.h"

namespace platform {
namespace {
// clang-format off
// NOLINTNEXTLINE: the body is JavaScript
EM_JS(int, wv_show_message_box, (const char* Text, const char* Caption), {
  if (!Module.wvApp) return 0;
  Module.wvApp.messageBox(UTF8ToString(Text), UTF8ToString(Caption));
  return 1;
});

// NOLINTNEXTLINE: the body is JavaScript
EM_JS(int, wv_message_box_open, (), { return (Module.wvApp && Module.wvApp.messageBoxOpen()) ? 1 : 0; });
// clang-format on

}  // namespace

bool backend::ShowBox(const std::string& Text, const std::string& Caption) {
  return wv_show_message_box(Text.c_str(), Caption.c_str()) != 0;
}

// The page's files are in the virtual file system's working directory, the only place.
std::string backend::ProgramFolder() {
  return {};
}

namespace web {
bool MessageBoxOpen() {
  return wv_message_box_open() != 0;
}
}  // namespace web

}  // namespace platform
