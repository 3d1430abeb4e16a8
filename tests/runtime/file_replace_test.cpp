// Whole files by host path, a file of a folder changed through the folder, the width of a text,
// and the console's glyph view of a string: the services the author's tool reaches the host
// through. (Bytes in memory read as a channel are tried with the other byte sources.)
#include "runtime/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/frame.h"
#include "runtime/numeric_fields.h"
#include "runtime/text_input.h"
#include "runtime/text_output.h"
#include "runtime/text_width.h"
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
}

// A file of a folder, changed through the folder: mode and backup kept, a new file made only
// where nothing is, one writer at a time, and the leftovers of a stopped writer found by name.
TEST(FolderFileTest, ReplacesWholeUnderTheLock) {
  testing::TempDir folder;
  const std::filesystem::path file = folder.Write("a.txt", std::string("x\0y", 3));
  ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
  const std::string path = folder.path().string();
  {
    FolderFile changing(path, "a.txt", ".t-");
    EXPECT_EQ(changing.TakeLock(0), FolderFile::Lock::kTaken);
    FolderFile other(path, "a.txt", ".t-");
    EXPECT_EQ(other.TakeLock(50), FolderFile::Lock::kBusy);
    ASSERT_EQ(changing.Open(), FolderFile::Read::kRead);
    std::string bytes(changing.Size(), '\0');
    bytes.resize(changing.ReadAt(0, bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, std::string("x\0y", 3));
    const ReplaceOutcome outcome = changing.Replace("new", "a.bak");
    EXPECT_EQ(outcome.step, ReplaceStep::kNone);
    EXPECT_TRUE(outcome.replaced);
  }
  EXPECT_EQ(testing::ReadFile(file), "new");
  EXPECT_EQ(testing::ReadFile(folder.path() / "a.bak"), std::string("x\0y", 3));
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604u);

  // A new file is made only where nothing is.
  FolderFile fresh(path, "fresh.txt", ".t-");
  ASSERT_EQ(fresh.Open(), FolderFile::Read::kMissing);
  folder.Write("fresh.txt", "someone else's");
  EXPECT_EQ(fresh.Replace("one", "").step, ReplaceStep::kChanged);
  EXPECT_EQ(testing::ReadFile(folder.path() / "fresh.txt"), "someone else's");

  folder.Write(".t-abcdefABC123", "");
  folder.Write(".t-short", "");
  EXPECT_EQ(fresh.Leftovers(), std::vector<std::string>{".t-abcdefABC123"});
  fresh.RemoveLeftovers();
  EXPECT_FALSE(std::filesystem::exists(folder.path() / ".t-abcdefABC123"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / ".t-short"));
}

// A file opened and read a block at a time from any offset, then replaced by bytes drawn from a
// source as they are written; a source that fails leaves the file as it was.
TEST(FolderFileTest, ReadsInBlocksAndReplacesFromASource) {
  testing::TempDir folder;
  folder.Write("a.txt", "0123456789");
  const std::string path = folder.path().string();
  class Pieces : public ByteSource {
   public:
    explicit Pieces(bool fails) : fails_(fails) {}
    std::size_t Read(char* into, std::size_t room) override {
      if (left_ == 0) return 0;
      if (fails_) RaiseError(ErrorCode::kDeviceIoError);
      --left_;
      into[0] = static_cast<char>('a' + left_);
      return std::min<std::size_t>(room, 1);
    }

   private:
    bool fails_;
    int left_ = 3;
  };
  {
    FolderFile file(path, "a.txt", ".t-");
    ASSERT_EQ(file.Open(), FolderFile::Read::kRead);
    EXPECT_EQ(file.Size(), 10u);
    char block[4] = {};
    EXPECT_EQ(file.ReadAt(7, block, sizeof block), 3u);
    EXPECT_EQ(std::string(block, 3), "789");
    EXPECT_EQ(file.ReadAt(2, block, 2), 2u);
    EXPECT_EQ(std::string(block, 2), "23");
    EXPECT_EQ(file.ReadAt(10, block, 2), 0u);
    EXPECT_TRUE(file.Unchanged());
    Pieces failing(true);
    const ReplaceOutcome failed = file.Replace(failing, "");
    EXPECT_EQ(failed.step, ReplaceStep::kWrite);
    EXPECT_EQ(failed.error, ErrorCode::kDeviceIoError);
    EXPECT_EQ(testing::ReadFile(folder.path() / "a.txt"), "0123456789");
    Pieces pieces(false);
    EXPECT_TRUE(file.Replace(pieces, "").replaced);
  }
  EXPECT_EQ(testing::ReadFile(folder.path() / "a.txt"), "cba");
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
