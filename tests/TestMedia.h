// Media files made in code for the tests (the encoders shared with the fuzzers' seed
// writer), and the process's peak address-space size for allocation checks.
#pragma once
#include <cstddef>
#include <fstream>
#include <string>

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

}  // namespace wvtest
