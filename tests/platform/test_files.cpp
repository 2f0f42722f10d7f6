// File-name lookup over a small tree made in a temporary folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/system/Files.h"

namespace {

namespace fs = std::filesystem;

// Root/MEDIA/GFX/Duck.bmp, a file "gfx" beside the GFX folder, two names that differ only
// in case, a folder, a link to a file and a broken link.
class FileLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Pattern = (fs::temp_directory_path() / "wv_files_XXXXXX").string();
    ASSERT_NE(mkdtemp(Pattern.data()), nullptr);
    Root_ = Pattern;
    fs::create_directories(Root_ / "MEDIA" / "GFX" / "Folder.bmp");
    Touch("MEDIA/GFX/Duck.bmp");
    Touch("MEDIA/gfx");
    Touch("MEDIA/Dup.txt");
    Touch("MEDIA/DUP.TXT");
    fs::create_symlink(Root_ / "MEDIA" / "GFX" / "Duck.bmp", Root_ / "MEDIA" / "Link.bmp");
    fs::create_symlink(Root_ / "MEDIA" / "Gone.bmp", Root_ / "MEDIA" / "Broken.bmp");
  }
  void TearDown() override {
    std::error_code Ec;
    if (!SavedCwd_.empty()) fs::current_path(SavedCwd_, Ec);
    fs::remove_all(Root_, Ec);
  }
  void Touch(const std::string& Relative) { std::ofstream(Root_ / Relative) << "x"; }
  std::string Under(const std::string& Relative) const { return Root_.string() + "/" + Relative; }
  void EnterRoot() {
    SavedCwd_ = fs::current_path();
    fs::current_path(Root_);
  }

 private:
  fs::path Root_;
  fs::path SavedCwd_;
};

struct TLookupCase {
  const char* Name;  // below the root
  std::optional<std::string> Found;
};

const TLookupCase kLookups[] = {
    {"MEDIA/GFX/Duck.bmp", "MEDIA/GFX/Duck.bmp"},
    {"MEDIA\\GFX\\Duck.bmp", "MEDIA/GFX/Duck.bmp"},
    {"media\\gfx/DUCK.BMP", "MEDIA/GFX/Duck.bmp"},
    {"MEDIA//./GFX/duck.bmp", "MEDIA/GFX/Duck.bmp"},
    // "gfx" exists as written but is a file, so the folder GFX is taken
    {"MEDIA/gfx/Duck.bmp", "MEDIA/GFX/Duck.bmp"},
    // two names equal but for case: the first in byte order, every time
    {"media/dup.txt", "MEDIA/DUP.TXT"},
    {"MEDIA/Dup.txt", "MEDIA/Dup.txt"},
    {"MEDIA/link.BMP", "MEDIA/Link.bmp"},
    {"MEDIA/GFX/Folder.bmp", std::nullopt},
    {"MEDIA", std::nullopt},
    // the folder GFX is no file, but the file gfx matches it ignoring case
    {"MEDIA/GFX", "MEDIA/gfx"},
    {"MEDIA/Broken.bmp", std::nullopt},
    {"MEDIA/GFX/Goose.bmp", std::nullopt},
    {"MEDIA/SFX/Duck.bmp", std::nullopt},
    {"MEDIA/GFX/Duck.bmp/x", std::nullopt},
};

TEST_F(FileLookupTest, ResolvesAbsoluteNames) {
  for (const TLookupCase& C : kLookups) {
    SCOPED_TRACE(C.Name);
    std::string Name = Under(C.Name);
    std::optional<std::string> Found = platform::ResolveFile(Name);
    if (C.Found) {
      EXPECT_EQ(Found, Under(*C.Found));
    } else {
      EXPECT_EQ(Found, std::nullopt);
    }
    EXPECT_EQ(platform::FileExists(Name), C.Found.has_value());
  }
}

TEST_F(FileLookupTest, ResolvesRelativeNamesFromWorkingFolder) {
  EnterRoot();
  for (const TLookupCase& C : kLookups) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(platform::ResolveFile(C.Name), C.Found);
  }
}

TEST_F(FileLookupTest, EmptyNameIsNoFile) {
  EXPECT_EQ(platform::ResolveFile(""), std::nullopt);
  EXPECT_FALSE(platform::FileExists("/"));
}

}  // namespace
