// pelltext fix: what it repairs and how it writes, what it refuses and what it leaves alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system_calls.h"
#include "tests/author/run_pelltext.h"
#include "tests/support/temp_dir.h"

namespace pellix::author {
namespace {

using testing::RegularFile;
using testing::RunPelltext;

// The signature and the switch line; cases add the colour and the count after it.
const std::string kHeader = "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n";

// Each test enters a fresh temporary folder. The verse file and its backup PELLTEXT.BAK sit side
// by side in it.
class FixTest : public ::testing::Test {
 protected:
  FixTest() { folder.Enter(); }
  std::filesystem::path File() const { return folder.path() / "PELLTEXT.DAT"; }
  std::filesystem::path Backup() const { return folder.path() / "PELLTEXT.BAK"; }
  pellix::testing::TempDir folder;
};

// One fix run: the file's bytes before and after, the exit status, and everything fix writes to
// standard output.
struct FixCase {
  const char* name;
  std::string before;
  std::string after;
  int status;
  std::string out;
};

// The last output line of any run that rewrote the file.
const std::string kKept = "PELLTEXT.DAT: the old file is kept as PELLTEXT.BAK\n";

TEST_F(FixTest, RepairsWhatNeedsNoGuessing) {
  // Worked counts: "Linux line ends" has 8 lines (signature, NOCLS, 14, 2, A, @, B, @), so 8 line
  // feeds stand alone. In the echo case, "Jesus wept.\n@\n" adds 2, and the count becomes 3. A
  // count that reads as a word was 0; 99999 is too large a number, so no old value is shown. Bytes
  // after a Ctrl-Z, including their lone line feeds, are left as they are.
  const std::vector<FixCase> cases = {
      {"Linux line ends", "PELLIX VERSE FILE 1.0\nNOCLS\n14\n2\nA\n@\nB\n@\n",
       kHeader + "14\r\n2\r\nA\r\n@\r\nB\r\n@\r\n", 0,
       "PELLTEXT.DAT: fixed: line ends are now CR LF (8 line feeds alone)\n" + kKept},
      {"signature with blanks and in lower case",
       "pellix verse file 1.0  \r\nNOCLS\r\n14\r\n1\r\nA\r\n@\r\n",
       kHeader + "14\r\n1\r\nA\r\n@\r\n", 0,
       "PELLTEXT.DAT: fixed: line 1: the signature is now written \"PELLIX VERSE FILE 1.0\"\n" +
           kKept},
      {"byte order mark", "\xEF\xBB\xBFPELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n1\r\nA\r\n@\r\n",
       kHeader + "14\r\n1\r\nA\r\n@\r\n", 0,
       "PELLTEXT.DAT: fixed: line 1: the signature is now written \"PELLIX VERSE FILE 1.0\"\n" +
           kKept},
      {"verse appended with echo", RegularFile(2, 2) + "Jesus wept.\n@\n",
       RegularFile(3, 3).substr(0, RegularFile(3, 3).rfind("Verse 3")) + "Jesus wept.\r\n@\r\n", 0,
       "PELLTEXT.DAT: fixed: line ends are now CR LF (2 line feeds alone)\n"
       "PELLTEXT.DAT: fixed: line 4: the count is now 3 (was 2)\n" +
           kKept},
      {"last verse without its @", RegularFile(2, 1) + "Jesus wept.",
       RegularFile(2, 1) + "Jesus wept.\r\n@\r\n", 0,
       "PELLTEXT.DAT: fixed: line ends are now CR LF (the last line had none)\n"
       "PELLTEXT.DAT: fixed: line 9: an \"@\" line now ends verse 2\n" +
           kKept},
      {"count too high", RegularFile(9, 2), RegularFile(2, 2), 0,
       "PELLTEXT.DAT: fixed: line 4: the count is now 2 (was 9)\n" + kKept},
      {"count forgotten", RegularFile(1, 3), RegularFile(3, 3), 0,
       "PELLTEXT.DAT: fixed: line 4: the count is now 3 (was 1)\n" + kKept},
      {"count a word", kHeader + "14\r\nmany\r\nA\r\n@\r\n", kHeader + "14\r\n1\r\nA\r\n@\r\n", 0,
       "PELLTEXT.DAT: fixed: line 4: the count is now 1 (was 0)\n" + kKept},
      {"count too large a number", kHeader + "14\r\n99999\r\nA\r\n@\r\n",
       kHeader + "14\r\n1\r\nA\r\n@\r\n", 0,
       "PELLTEXT.DAT: fixed: line 4: the count is now 1\n" + kKept},
      {"Ctrl-Z and what follows it stay", RegularFile(3, 2) + "\x1A\nafter\n",
       RegularFile(2, 2) + "\x1A\nafter\n", 0,
       "PELLTEXT.DAT: fixed: line 4: the count is now 2 (was 3)\n" + kKept},
      {"colour out of range stays", RegularFile(5, 2, "40"), RegularFile(2, 2, "40"), 1,
       "PELLTEXT.DAT: fixed: line 4: the count is now 2 (was 5)\n" + kKept +
           "PELLTEXT.DAT:3: error: the colour \"40\" reads as 40: it must be 0 to 31; pellix2 "
           "says \"Error in Text foreground color number\"\n"},
      {"count after the colour stays", kHeader + "14 yellow\r\n1\r\nA\r\n@\r\n",
       kHeader + "14 yellow\r\n1\r\nA\r\n@\r\n", 1,
       "PELLTEXT.DAT: nothing to fix\nPELLTEXT.DAT:3: error: the count \"yellow\" reads as 0 (read "
       "from the rest of the colour's line: the colour must stand alone on its line): it must be "
       "1 to 32767; pellix2 says \"Line 4 of PELLTEXT.DAT must contain a positive number\"\n"},
      {"nothing to fix", RegularFile(2, 2), RegularFile(2, 2), 0, "PELLTEXT.DAT: nothing to fix\n"},
  };
  for (const FixCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No case starts with a backup, so the checks below see only what this run made.
    std::filesystem::remove(Backup());
    folder.Write("PELLTEXT.DAT", c.before);
    testing::PelltextRun run = RunPelltext({"fix"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(testing::ReadFile(File()), c.after);
    // A run that changed the file leaves the exact old bytes in the backup; a run that changed
    // nothing makes no backup.
    if (c.before != c.after) {
      EXPECT_EQ(testing::ReadFile(Backup()), c.before);
    } else {
      EXPECT_FALSE(std::filesystem::exists(Backup()));
    }
    // A second run finds nothing more to do.
    run = RunPelltext({"fix"});
    EXPECT_TRUE(run.out.starts_with("PELLTEXT.DAT: nothing to fix\n")) << run.out;
    EXPECT_EQ(testing::ReadFile(File()), c.after);
  }
}

TEST_F(FixTest, DryRunSaysWhatWouldChangeAndChangesNothing) {
  // Six lines, each ending in a lone line feed (signature, NOCLS, 14, 3, A, @), and a count of 3
  // with only one verse.
  const std::string before = "PELLIX VERSE FILE 1.0\nNOCLS\n14\n3\nA\n@\n";
  folder.Write("PELLTEXT.DAT", before);
  // -n reports each repair as "would fix", writes nothing, and makes no backup.
  const testing::PelltextRun run = RunPelltext({"fix", "-n"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "PELLTEXT.DAT: would fix: line ends are now CR LF (6 line feeds alone)\n"
            "PELLTEXT.DAT: would fix: line 4: the count is now 1 (was 3)\n");
  EXPECT_EQ(testing::ReadFile(File()), before);
  EXPECT_FALSE(std::filesystem::exists(Backup()));
}

TEST_F(FixTest, RefusesWhatMayNotBeAVerseFileAndChangesNothing) {
  // A shell script, an empty file, and a file with a different signature version are each refused
  // with status 2 and left untouched.
  for (const std::string& before : {std::string("#!/bin/sh\nrm -rf /\n"), std::string(""),
                                    std::string("PELLIX VERSE FILE 2.0\r\n")}) {
    SCOPED_TRACE(before);
    folder.Write("PELLTEXT.DAT", before);
    const testing::PelltextRun run = RunPelltext({"fix"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("pelltext: PELLTEXT.DAT: ")) << run.err;
    EXPECT_TRUE(run.err.ends_with("; nothing was changed\n")) << run.err;
    EXPECT_EQ(testing::ReadFile(File()), before);
    EXPECT_FALSE(std::filesystem::exists(Backup()));
  }
}

TEST_F(FixTest, KeepsOwnerModeAndTheFileBehindALink) {
  const std::string before = RegularFile(3, 2);
  // The verse file is a symbolic link to real/verses.txt, so fix must write through the link.
  folder.Write("real/verses.txt", before);
  const std::filesystem::path real = folder.path() / "real" / "verses.txt";
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  // Only root may give a file another owner and group, so ownership is set and checked only then.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(real.c_str(), 1234, 5678), 0);
  }
  std::filesystem::create_symlink(real, File());
  const testing::PelltextRun run = RunPelltext({"fix"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The backup is named where it is: beside the file linked to.
  EXPECT_TRUE(run.out.ends_with(": the old file is kept as " +
                                std::filesystem::canonical(real.parent_path()).string() +
                                "/verses.bak\n"))
      << run.out;
  // The link itself stays a link, and the repaired bytes (the count 3 brought down to 2) land in
  // the target.
  EXPECT_TRUE(std::filesystem::is_symlink(File()));
  EXPECT_EQ(testing::ReadFile(real), RegularFile(2, 2));
  EXPECT_EQ(testing::ReadFile(folder.path() / "real" / "verses.bak"), before);
  struct stat status {};
  ASSERT_EQ(::stat(real.c_str(), &status), 0);
  // Only the permission bits are compared, masked with 07777 so the file-type bits are ignored.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (::geteuid() == 0) {
    EXPECT_EQ(status.st_uid, 1234u);
    EXPECT_EQ(status.st_gid, 5678u);
  }
  // No temporary file is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "real")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

TEST_F(FixTest, ReadOnlyFileOrFolderOrAFailedStepChangesNothing) {
  const std::string before = RegularFile(3, 2);
  const std::string hint = "; nothing was changed\n";
  folder.Write("PELLTEXT.DAT", before);
  // With no write permission the run stops with status 2, writes nothing to standard output and
  // leaves the file as it was.
  ASSERT_EQ(::chmod(File().c_str(), 0444), 0);
  testing::PelltextRun run = RunPelltext({"fix"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "pelltext: PELLTEXT.DAT: the file is read-only" + hint);
  // Nothing is told as fixed when nothing was.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(testing::ReadFile(File()), before);
  // Write permission comes back so the next run fails only on the folder.
  ASSERT_EQ(::chmod(File().c_str(), 0644), 0);

  // A folder without write permission refuses too; the message names the folder by its full path.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
  run = RunPelltext({"fix"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "pelltext: PELLTEXT.DAT: its folder " + folder.path().string() +
                         " is read-only" + hint);
  EXPECT_EQ(run.out, "");
  // The folder gets its write permission back before the test ends.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
}

// The descriptor of the new file that a replacement writes, for failing its writes alone.
int newFile = -1;
// Wraps openat so a call with O_CREAT records the descriptor it returns; every open still reaches
// the real call. The write fakes then fail only on that descriptor and pass writes to any other
// descriptor through.
void FailWritesOfTheNewFile() {
  platform::systemCalls.openat = [](int folder, const char* name, int flags, mode_t mode) {
    const int descriptor = platform::RealSystemCalls().openat(folder, name, flags, mode);
    if ((flags & O_CREAT) != 0) newFile = descriptor;
    return descriptor;
  };
}

// The n-th call of an entry fails; the calls before it reach the host.
int failAt = 0;
int calls = 0;
bool FailsNow() {
  return ++calls == failAt;
}

// Every step of a change failing in turn through the system-call table: the file and the old
// backup stay byte for byte as they were, no temporary file is left, and the message says what
// failed and what changed.
TEST_F(FixTest, EveryFailingStepChangesNothingAndSaysSo) {
  const std::string before = RegularFile(3, 2);
  const std::string oldBackup = "the backup before\r\n";
  const std::string hint = "; nothing was changed\n";
  using platform::RealSystemCalls;
  using platform::systemCalls;
  // fail must be a captureless lambda to convert to a plain function pointer, so any state it
  // needs is kept in the globals above.
  struct Step {
    const char* name;
    int failAt;
    void (*fail)();
    std::string message;
  };
  for (const Step& step : {
           // Each step fails one system-call entry, and the message that comes with it is checked;
           // the same errno text appears for several different entries, such as "Path/File access
           // error".
           Step{"no new name can be drawn", 1,
                [] {
                  systemCalls.getrandom = [](void*, std::size_t, unsigned) -> long {
                    errno = ENOSYS;
                    return -1;
                  };
                },
                "cannot make a file in its folder: Path/File access error" + hint},
           Step{"no room for a new file", 1,
                [] {
                  systemCalls.openat = [](int folder, const char* name, int flags, mode_t mode) {
                    if ((flags & O_CREAT) == 0)
                      return RealSystemCalls().openat(folder, name, flags, mode);
                    errno = EROFS;
                    return -1;
                  };
                },
                "cannot make a file in its folder: Permission denied" + hint},
           Step{"mode refused", 1,
                [] {
                  systemCalls.fchmod = [](int, mode_t) {
                    errno = EPERM;
                    return -1;
                  };
                },
                "cannot keep its owner and mode: Permission denied" + hint},
           Step{"attributes unreadable", 1,
                [] {
                  systemCalls.flistxattr = [](int, char*, std::size_t) -> long {
                    errno = EIO;
                    return -1;
                  };
                },
                "cannot keep its extended attributes: Path/File access error" + hint},
           Step{"an attribute refused", 1,
                [] {
                  // A user attribute is put on the file first, so there is an attribute that fix
                  // must copy to the new file.
                  ASSERT_EQ(::setxattr("PELLTEXT.DAT", "user.origin", "church", 6, 0), 0);
                  systemCalls.fsetxattr = [](int, const char*, const void*, std::size_t, int) {
                    errno = ENOTSUP;
                    return -1;
                  };
                },
                "cannot keep its extended attribute user.origin: Path/File access error" + hint},
           Step{"disk full", 1,
                [] {
                  FailWritesOfTheNewFile();
                  systemCalls.write = [](int descriptor, const void* bytes,
                                         std::size_t count) -> long {
                    if (descriptor != newFile)
                      return RealSystemCalls().write(descriptor, bytes, count);
                    errno = ENOSPC;
                    return -1;
                  };
                },
                "cannot write the new file: Disk full" + hint},
           Step{"file size limit", 1,
                [] {
                  FailWritesOfTheNewFile();
                  systemCalls.write = [](int descriptor, const void* bytes,
                                         std::size_t count) -> long {
                    if (descriptor != newFile)
                      return RealSystemCalls().write(descriptor, bytes, count);
                    errno = EFBIG;
                    return -1;
                  };
                },
                "cannot write the new file: File too large" + hint},
           Step{"sync fails", 1,
                [] {
                  systemCalls.fsync = [](int) {
                    errno = EIO;
                    return -1;
                  };
                },
                "cannot write the new file: Path/File access error" + hint},
           Step{"the file changed meanwhile", 1,
                [] {
                  // Every fstatat reports one byte more than the real size, so the file seems to
                  // have changed after it was read. Its message starts with a blank and is joined
                  // directly to the file name.
                  systemCalls.fstatat = [](int folder, const char* name, struct stat* status,
                                           int flags) {
                    const int answer = RealSystemCalls().fstatat(folder, name, status, flags);
                    ++status->st_size;
                    return answer;
                  };
                },
                " changed while it was being read; nothing was changed; run the command again\n"},
           Step{"no backup link", 1,
                [] {
                  systemCalls.linkat = [](int, const char*, int, const char*, int) {
                    errno = EMLINK;
                    return -1;
                  };
                },
                "cannot keep the old file as PELLTEXT.BAK: Path/File access error" + hint},
           Step{"the new file cannot be renamed", 1,
                [] {
                  // Failing the first renameat keeps the new file from its place, so the file is
                  // unchanged.
                  systemCalls.renameat = [](int from, const char* a, int to, const char* b) {
                    if (FailsNow()) {
                      errno = EXDEV;
                      return -1;
                    }
                    return RealSystemCalls().renameat(from, a, to, b);
                  };
                },
                "cannot put the new file in place: Path/File access error" + hint},
           Step{"the backup cannot be renamed", 2,
                [] {
                  // The first renameat goes through and puts the new file in place; the second,
                  // the backup's, fails. This is the only step that leaves the file changed, with
                  // the old backup still holding its previous content.
                  systemCalls.renameat = [](int from, const char* a, int to, const char* b) {
                    if (FailsNow()) {
                      errno = EXDEV;
                      return -1;
                    }
                    return RealSystemCalls().renameat(from, a, to, b);
                  };
                },
                "the file was changed, but the old file could not be kept as PELLTEXT.BAK: "
                "Path/File access error; PELLTEXT.BAK still holds the file as it was before the "
                "last change\n"},
       }) {
    SCOPED_TRACE(step.name);
    folder.Write("PELLTEXT.DAT", before);
    // An old backup is present before every step, so each step can show it is kept byte for byte
    // even when a new one could not be made.
    folder.Write("PELLTEXT.BAK", oldBackup);
    testing::PelltextRun run;
    {
      // The table is faked only inside this block, around this one run.
      platform::ScopedSystemCalls saved;
      failAt = step.failAt;
      calls = 0;
      step.fail();
      run = RunPelltext({"fix"});
    }
    EXPECT_EQ(run.status, 2);
    // The only step with a changed file is the one that fails at the second renameat.
    const bool changed = step.failAt == 2;
    // A message beginning with a blank follows the file name directly; every other message gets ":
    // " before it.
    EXPECT_EQ(run.err, "pelltext: PELLTEXT.DAT" + std::string(step.message[0] == ' ' ? "" : ": ") +
                           step.message);
    // When changed, the file holds the repaired text: a count of 3 with two verses becomes 2.
    EXPECT_EQ(testing::ReadFile(File()), changed ? RegularFile(2, 2) : before);
    EXPECT_EQ(testing::ReadFile(Backup()), oldBackup);
    if (!changed) {
      // Standard output is checked only when nothing changed; a changed file may also report its
      // repairs.
      EXPECT_EQ(run.out, "");
    }
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      entries.push_back(entry.path().filename().string());
    }
    std::sort(entries.begin(), entries.end());
    // Exactly the two files remain in every step, so no temporary file survives a failure.
    EXPECT_EQ(entries, (std::vector<std::string>{"PELLTEXT.BAK", "PELLTEXT.DAT"}));
  }
}

// A stop signal arriving at each step of a change: before the new file is in place the change
// ends with nothing changed and no temporary file; once it is in place, it says so.
TEST_F(FixTest, AStopSignalAtEachStepEndsTheChangeWhole) {
  const std::string before = RegularFile(3, 2);
  using platform::RealSystemCalls;
  using platform::systemCalls;
  struct Step {
    const char* name;
    void (*signalAt)();
    // Whether the signal comes after the new file is already in place, which turns the outcome
    // from nothing changed to changed.
    bool inPlace;
  };
  for (const Step& step : {
           Step{"while the mode is set",
                [] {
                  // Each fake raises its signal inside the step and then still makes the real
                  // call, so the step itself goes through.
                  systemCalls.fchmod = [](int descriptor, mode_t mode) {
                    ::raise(SIGTERM);
                    return RealSystemCalls().fchmod(descriptor, mode);
                  };
                },
                false},
           Step{"while it is synced",
                [] {
                  systemCalls.fsync = [](int descriptor) {
                    ::raise(SIGINT);
                    return RealSystemCalls().fsync(descriptor);
                  };
                },
                false},
           Step{"while the backup is linked",
                [] {
                  systemCalls.linkat = [](int from, const char* a, int to, const char* b, int f) {
                    ::raise(SIGHUP);
                    return RealSystemCalls().linkat(from, a, to, b, f);
                  };
                },
                false},
           Step{"while the new file is renamed into place",
                [] {
                  systemCalls.renameat = [](int from, const char* a, int to, const char* b) {
                    ::raise(SIGQUIT);
                    return RealSystemCalls().renameat(from, a, to, b);
                  };
                },
                true},
       }) {
    SCOPED_TRACE(step.name);
    folder.Write("PELLTEXT.DAT", before);
    // Starting without a backup lets an interrupted run be shown to have made none.
    std::filesystem::remove(Backup());
    testing::PelltextRun run;
    {
      platform::ScopedSystemCalls saved;
      step.signalAt();
      run = RunPelltext({"fix"});
    }
    // A signal during the rename into place gives status 0 and the backup of the old bytes;
    // earlier, status 2, the file unchanged and no backup.
    if (step.inPlace) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "pelltext: PELLTEXT.DAT: interrupted; the change is in place\n");
      EXPECT_EQ(testing::ReadFile(File()), RegularFile(2, 2));
      EXPECT_EQ(testing::ReadFile(Backup()), before);
    } else {
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err, "pelltext: PELLTEXT.DAT: interrupted; nothing was changed\n");
      EXPECT_EQ(testing::ReadFile(File()), before);
      EXPECT_FALSE(std::filesystem::exists(Backup()));
    }
    // In either outcome no .pelltext- temporary file is left in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".pelltext-")) << entry.path();
    }
  }
}

}  // namespace
}  // namespace pellix::author
