/*
 * Checks the whitening::Library wrapper against the library files placed beside the test
 * executable. Loading waits for the first call and takes the file from the executable's folder,
 * not from the current one. A file that cannot be loaded raises MissingLibrary with its name and
 * is tried again on the next call. A function absent from a loaded file raises MissingFunction
 * with its name, while the other functions keep working. Two calls to Velarix() yield one
 * instance, bound to libvelarix.so.
 */
#include "whitening/whitening.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path TestFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

TEST(WhiteningLibraryTest, IsFoundBesideTheExecutable) {
  whitening::Library library("libvelarix.so");
  EXPECT_TRUE(library.loadedFrom().empty()) << "nothing is loaded before the first call";
  std::vector<uint8_t> src(12, 100), mask(4, 0);
  // 2x2 picture with stride 6 = 3·2, the least the library accepts.
  EXPECT_EQ(library.GetSkinRawArea(src.data(), 2, 2, 6, mask.data()), 0);
  EXPECT_EQ(fs::path(library.loadedFrom()), TestFolder() / "libvelarix.so");
  std::vector<uint8_t> dst(12, 0);
  EXPECT_EQ(library.SkinWhiteningUseLogCurve(src.data(), dst.data(), mask.data(), 2, 2, 6, 9), 0);
}

TEST(WhiteningLibraryTest, MissingLibraryNamesItsFileAndIsTriedAgain) {
  whitening::Library library("libvelarix_absent.so");
  std::vector<uint8_t> src(12), mask(4);
  // The second attempt must fail the same way, so a failed load is not remembered as final.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      library.GetSkinRawArea(src.data(), 2, 2, 6, mask.data());
      FAIL() << "no library, no call";
    } catch (const whitening::MissingLibrary& missing) {
      EXPECT_EQ(missing.file(), "libvelarix_absent.so");
    }
  }
}

TEST(WhiteningLibraryTest, NeverLoadsFromTheCurrentFolder) {
  const fs::path folder = fs::temp_directory_path() / ("quillane-cwd-" + std::to_string(getpid()));
  fs::create_directories(folder);
  // A loadable copy under a new name in the current folder must still not be found.
  fs::copy_file(TestFolder() / "libvelarix_recorder.so", folder / "libplanted.so",
                fs::copy_options::overwrite_existing);
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  whitening::Library library("libplanted.so");
  std::vector<uint8_t> src(12), mask(4);
  EXPECT_THROW(library.GetSkinRawArea(src.data(), 2, 2, 6, mask.data()), whitening::MissingLibrary);
  fs::current_path(before);
  fs::remove_all(folder);
}

TEST(WhiteningLibraryTest, MissingFunctionIsNamedAndTheOthersStillWork) {
  whitening::Library library("libvelarix_partial.so");
  std::vector<uint8_t> src(12, 50), dst(12), mask(4, 255);
  try {
    library.SkinWhiteningUseWhiteMask(src.data(), dst.data(), mask.data(), 2, 2, 6, 100);
    FAIL() << "the function is missing";
  } catch (const whitening::MissingFunction& missing) {
    EXPECT_EQ(missing.function(), "SkinWhiteningUseWhiteMask");
  }
  EXPECT_EQ(library.SkinWhiteningUseColorBalance(src.data(), dst.data(), mask.data(), 2, 2, 6, 60), 0);
  EXPECT_EQ(dst, src);
}

TEST(WhiteningLibraryTest, TheToolsLibraryIsLibvelarix) {
  EXPECT_EQ(whitening::Velarix().fileName(), "libvelarix.so");
  EXPECT_EQ(&whitening::Velarix(), &whitening::Velarix());
}

}  // namespace
