// Whole files by host path, the entry a folder name finds, and the console's glyph view of
// a string: the services the author's tool reaches the host through.
#include "runtime/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/frame.h"
#include "runtime/text_input.h"
#include "runtime/text_output.h"
#include "tests/support/runtime_error.h"
#include "tests/support/temp_dir.h"

namespace pellix {
namespace {

TEST(WholeFileTest, FactsBytesAndReplacement) {
  testing::TempDir folder;
  const std::filesystem::path file = folder.Write("a.txt", std::string("x\0y", 3));
  folder.MakeDirectory("sub");
  EXPECT_EQ(DescribePath(file.string()).kind, PathKind::kFile);
  EXPECT_EQ(DescribePath((folder.path() / "sub").string()).kind, PathKind::kFolder);
  EXPECT_EQ(DescribePath((folder.path() / "none").string()).kind, PathKind::kMissing);
  EXPECT_EQ(DescribePath("/dev/null").kind, PathKind::kOther);
  EXPECT_EQ(ReadWholeFile(file.string()), std::string("x\0y", 3));
  EXPECT_RUNTIME_ERROR(ReadWholeFile((folder.path() / "none").string()), 53);
  EXPECT_RUNTIME_ERROR(ReadWholeFile((folder.path() / "sub").string()), 75);
  EXPECT_RUNTIME_ERROR(ReadWholeFile("/dev/zero"), 75);

  ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
  ReplaceFileContents(file.string(), "new", (folder.path() / "a.bak").string(),
                      std::string("x\0y", 3));
  EXPECT_EQ(testing::ReadFile(file), "new");
  EXPECT_EQ(testing::ReadFile(folder.path() / "a.bak"), std::string("x\0y", 3));
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604u);

  // A new file is made only where nothing is.
  const std::filesystem::path fresh = folder.path() / "fresh.txt";
  ReplaceFileContents(fresh.string(), "one", "", "");
  EXPECT_EQ(testing::ReadFile(fresh), "one");
  EXPECT_EQ(LastReplaceFailure(), ReplaceFailure::kNone);
}

TEST(FolderEntryTest, FoundAsOpeningFindsAName) {
  testing::TempDir folder;
  folder.Write("pelltext.dat", "");
  folder.Write("Other.Txt", "");
  const std::string path = folder.path().string();
  EXPECT_EQ(FindFolderEntry(path, "PELLTEXT.DAT"), "pelltext.dat");
  EXPECT_EQ(FindFolderEntry(path, "other.txt"), "Other.Txt");
  EXPECT_EQ(FindFolderEntry(path, "PELLTEXT.BAK"), std::nullopt);
  EXPECT_RUNTIME_ERROR(FindFolderEntry(path + "/missing", "X"), 76);
}

TEST(GlyphTextTest, NoControlReachesTheTerminal) {
  EXPECT_EQ(GlyphText("plain"), "plain");
  EXPECT_EQ(GlyphText("\x1B[2J"), "\xE2\x86\x90[2J");
  EXPECT_EQ(GlyphText("Jos\xC3\xA9"), "Jos\xC3\xA9");
  EXPECT_EQ(GlyphText("Jos\x82"), "Jos\xC3\xA9");
  EXPECT_EQ(GlyphText("\xC2\x9B"), "\xE2\x94\xAC\xC2\xA2");
  EXPECT_EQ(CharacterLength("\xC3\xA9x"), 2u);
  EXPECT_EQ(CharacterLength("\xC2\x9B"), 1u);
}

}  // namespace
}  // namespace pellix
