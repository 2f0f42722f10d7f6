// Reading a whole file into memory, as every loader does before it parses: regular files
// only, refused without being read when larger than the loader's limit, so a forged or
// enormous file costs nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class TReadProblem { None, CannotOpen, NotAFile, TooLarge };

struct TFileBytes {
  std::vector<uint8_t> Bytes;  // what arrived: a file that shrank while read is judged by it
  TReadProblem Problem = TReadProblem::None;
  std::string Reason;  // the system's words when it could not be opened
};

TFileBytes ReadWholeFile(const std::string& Path, uint64_t MaxBytes);

}  // namespace platform
