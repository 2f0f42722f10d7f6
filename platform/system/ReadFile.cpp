/*
 * Opens a file, checks it through the open descriptor, then reads it into a buffer sized from that
 * check. Each refusal returns early with its Problem set and Bytes empty, and the descriptor
 * closes itself on every path.
 */
#include "platform/system/ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Windows opens files in text mode unless told otherwise, and has no O_CLOEXEC.
#ifdef _WIN32
constexpr int kOpenFlags = O_RDONLY | O_BINARY;
#else
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC;
#endif

class TDescriptor {
 public:
  explicit TDescriptor(int Fd) : Fd_(Fd) {}
  ~TDescriptor() {
    if (Fd_ >= 0) ::close(Fd_);
  }
  // A copy would close the same descriptor twice.
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return Fd_; }

 private:
  int Fd_;
};

}  // namespace

TFileBytes ReadWholeFile(const std::string& Path, uint64_t MaxBytes) {
  TFileBytes Result;
  const TDescriptor File(::open(Path.c_str(), kOpenFlags));
  if (File.Get() < 0) {
    Result.Problem = TReadProblem::CannotOpen;
    Result.Reason = std::strerror(errno);
    return Result;
  }
  struct stat Info {};
  // Asking the descriptor rather than the path means the file checked is the file read.
  if (::fstat(File.Get(), &Info) != 0 || !S_ISREG(Info.st_mode)) {
    Result.Problem = TReadProblem::NotAFile;
    return Result;
  }
  if (Info.st_size < 0 || uint64_t(Info.st_size) > MaxBytes) {
    Result.Problem = TReadProblem::TooLarge;
    return Result;
  }
  Result.Bytes.resize(size_t(Info.st_size));
  size_t Done = 0;
  while (Done < Result.Bytes.size()) {
    const auto Got = ::read(File.Get(), Result.Bytes.data() + Done, Result.Bytes.size() - Done);
    // A signal interrupted the read before any byte came; try again.
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) break;
    Done += size_t(Got);
  }
  // If 100 bytes were expected and 60 came, only those 60 are kept.
  Result.Bytes.resize(Done);
  return Result;
}

}  // namespace platform
