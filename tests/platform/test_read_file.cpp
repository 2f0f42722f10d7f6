// Reading a whole file before parsing it: the bytes of a regular file within the limit, and
// otherwise why not, without reading what is refused.
#include <gtest/gtest.h>

#include <string>

#include "Fixtures.h"
#include "platform/system/ReadFile.h"

namespace {

using platform::ReadWholeFile;
using platform::TReadProblem;

TEST(ReadFile, GivesTheBytesOfARegularFileWithinTheLimitOrSaysWhyNot) {
  wvtest::TempDirFixture Dir;
  Dir.Write("four.bin", std::string("ab\0d", 4));
  Dir.Write("empty.bin", "");
  struct TCase {
    const char* Name;
    uint64_t Limit;
    TReadProblem Problem;
    size_t Size;
  };
  const TCase kCases[] = {
      {"four.bin", 4, TReadProblem::None, 4},     {"empty.bin", 4, TReadProblem::None, 0},
      {"four.bin", 3, TReadProblem::TooLarge, 0}, {"missing.bin", 4, TReadProblem::CannotOpen, 0},
      {"MEDIA", 4, TReadProblem::NotAFile, 0},
  };
  for (const TCase& Case : kCases) {
    SCOPED_TRACE(std::string(Case.Name) + " within " + std::to_string(Case.Limit));
    const platform::TFileBytes File = ReadWholeFile(Case.Name, Case.Limit);
    EXPECT_EQ(File.Problem, Case.Problem);
    EXPECT_EQ(File.Bytes.size(), Case.Size);
  }
  EXPECT_EQ(ReadWholeFile("four.bin", 4).Bytes[2], 0) << "binary, not text";
  EXPECT_FALSE(ReadWholeFile("missing.bin", 4).Reason.empty());
}

}  // namespace
