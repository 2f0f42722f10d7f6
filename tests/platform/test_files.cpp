// File-name lookup over a small tree made in a temporary folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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

// The program started in Work, its file in Program: the media folder is taken from the
// first of the two that holds it, which becomes the working directory.
struct TPlaceCase {
  const char* Name;
  const char* InWork;     // the folder Work holds, or nullptr
  const char* InProgram;  // the folder Program holds, or nullptr
  const char* Entered;    // "Work", "Program", or nullptr: none holds the media
};

const TPlaceCase kPlaces[] = {
    {"BothHoldIt", "MEDIA", "MEDIA", "Work"},
    {"OnlyTheWorkingDirectory", "MEDIA", nullptr, "Work"},
    {"OnlyBesideTheProgram", nullptr, "MEDIA", "Program"},
    {"BesideTheProgramInAnotherCase", nullptr, "media", "Program"},
    {"ANameThatIsAFileIsNoFolder", nullptr, "MEDIA.file", nullptr},
    {"Neither", nullptr, nullptr, nullptr},
};

void PrintTo(const TPlaceCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class ProgramPlacesTest : public ::testing::TestWithParam<TPlaceCase> {
 protected:
  void SetUp() override {
    std::string Pattern = (fs::temp_directory_path() / "wv_places_XXXXXX").string();
    ASSERT_NE(mkdtemp(Pattern.data()), nullptr);
    Root_ = Pattern;
    fs::create_directories(Root_ / "Work");
    fs::create_directories(Root_ / "Program");
    Saved_ = fs::current_path();
    fs::current_path(Root_ / "Work");
  }
  void TearDown() override {
    std::error_code Ec;
    fs::current_path(Saved_, Ec);
    fs::remove_all(Root_, Ec);
  }
  // Name in Folder: a folder, or a file when it ends in ".file".
  void Put(const char* Folder, const char* Name) const {
    if (Name == nullptr) return;
    const std::string N = Name;
    if (N.ends_with(".file")) {
      std::ofstream(Root_ / Folder / N.substr(0, N.size() - 5)) << "x";
    } else {
      fs::create_directories(Root_ / Folder / N);
    }
  }
  fs::path Root_;
  fs::path Saved_;
};

TEST_P(ProgramPlacesTest, TheFirstPlaceHoldingTheMediaBecomesTheWorkingDirectory) {
  const TPlaceCase& C = GetParam();
  Put("Work", C.InWork);
  Put("Program", C.InProgram);
  const std::vector<std::string> Places = {(Root_ / "Work").string(), (Root_ / "Program").string()};
  EXPECT_EQ(platform::EnterPlaceHolding("MEDIA", Places), C.Entered != nullptr);
  EXPECT_EQ(fs::current_path(), Root_ / (C.Entered != nullptr ? C.Entered : "Work"));
}

INSTANTIATE_TEST_SUITE_P(Files, ProgramPlacesTest, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<TPlaceCase>& Info) {
                           return std::string(Info.param.Name);
                         });

}  // namespace
