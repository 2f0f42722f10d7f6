// Media files made in code for the tests (the encoders shared with the fuzzers' seed
// writer), the process's peak address-space size for allocation checks, and the end of a
// death test's child that made them.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "testkit/JpegEncoder.h"
#include "testkit/Mp3Encoder.h"

namespace wvtest {

using testkit::EncodeJpeg;
using testkit::EncodeMp3;
using testkit::TJpegSpec;
using testkit::Tone;
using TEncoding = testkit::TMp3Encoding;

// The process's peak address-space size so far, from /proc.
inline size_t PeakVirtualKiB() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("VmPeak:", 0) == 0) return std::stoul(Line.substr(7));
  return 0;
}

// Ends a death test's child, which runs no TearDown, without leaving its scratch folder
// behind: exit code 0 when Passed.
[[noreturn]] inline void ExitChildRemoving(const std::filesystem::path& Scratch, bool Passed) {
  std::error_code Ignored;
  std::filesystem::remove_all(Scratch, Ignored);
  std::_Exit(Passed ? 0 : 1);
}

}  // namespace wvtest
