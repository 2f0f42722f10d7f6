// The program's version, as cmake/Version.cmake names it for this build.
#pragma once

namespace platform {

extern const char* const ProgramVersion;

}  // namespace platform
