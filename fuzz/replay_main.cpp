// Replays saved inputs through a fuzz target's entry point without libFuzzer, so that an
// ordinary build checks every regression file: each argument is a file or a folder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace {

namespace fs = std::filesystem;

void Replay(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)),
                             std::istreambuf_iterator<char>());
  std::printf("%s (%zu bytes)\n", File.c_str(), Bytes.size());
  std::fflush(stdout);  // the last name printed is the one that failed
  LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size());
}

}  // namespace

int main(int Argc, char** Argv) {
  size_t Count = 0;
  for (int I = 1; I < Argc; ++I) {
    const fs::path Arg = Argv[I];
    if (!fs::exists(Arg)) continue;  // a target without regressions yet
    if (!fs::is_directory(Arg)) {
      Replay(Arg);
      ++Count;
      continue;
    }
    std::vector<fs::path> Files;
    for (const auto& Entry : fs::recursive_directory_iterator(Arg))
      if (Entry.is_regular_file() && Entry.path().filename() != "README") Files.push_back(Entry);
    std::sort(Files.begin(), Files.end());
    for (const fs::path& File : Files) Replay(File);
    Count += Files.size();
  }
  std::printf("replayed %zu inputs\n", Count);
  return 0;
}
