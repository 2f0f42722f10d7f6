/*
 * Runs a Python script over the web build through a pipe and turns the `name: value` lines after
 * its "Summary" line into figures. Other output is echoed, and the script's exit status decides
 * whether the figures are kept.
 */
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Browser.h"

namespace bench {

namespace {

constexpr int kSkipped = 77;

// One `name: value` line of the script's summary.
bool ParseFigure(const std::string& Line, TFigures& Out) {
  const size_t Colon = Line.find(": ");
  if (Colon == std::string::npos) return false;
  try {
    // stod stops at the first character that is not part of a number, so "load: 12.5 ms" gives
    // 12.5; when it throws, nothing has been added to Out.
    Out.emplace_back(Line.substr(0, Colon), std::stod(Line.substr(Colon + 2)));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace

TFigures MeasureInBrowser() {
  TFigures Out;
  if (!std::filesystem::exists(WV_BENCH_WEB_BUILD "/dist/wispvire.wasm.gz")) {
    std::printf("Web figures skipped: no build-web\n");
    return Out;
  }
  const std::string Command =
      "/usr/bin/python3 '" WV_BENCH_WEB_SCRIPT "' --web-build '" WV_BENCH_WEB_BUILD
      "' --native-dist '" WV_BENCH_DIST_DIR "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> Pipe(popen(Command.c_str(), "r"), &pclose);
  if (!Pipe) {
    std::printf("Web figures: cannot start %s\n", WV_BENCH_WEB_SCRIPT);
    return Out;
  }
  bool InSummary = false;
  char Buffer[4096];
  while (std::fgets(Buffer, sizeof(Buffer), Pipe.get()) != nullptr) {
    std::string Line(Buffer);
    if (!Line.empty() && Line.back() == '\n') Line.pop_back();
    if (Line == "Summary") {
      // Earlier lines are echoed even if they look like figures.
      InSummary = true;
    } else if (!InSummary || !ParseFigure(Line, Out)) {
      if (!Line.empty() && !Line.starts_with("first frame "))
        std::printf("web: %s\n", Line.c_str());
    }
  }
  // release() keeps the deleter from closing the pipe a second time; pclose waits for the script
  // and returns its status.
  const int Status = pclose(Pipe.release());
  if (WIFEXITED(Status) && WEXITSTATUS(Status) == kSkipped) {
    std::printf("Web figures skipped\n");
  } else if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
    std::printf("Web figures: %s failed\n", WV_BENCH_WEB_SCRIPT);
    // Figures read before a failure are dropped, so a partial run returns none.
    Out.clear();
  }
  return Out;
}

}  // namespace bench
