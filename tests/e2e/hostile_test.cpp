// The built programs where the verse folder or the machine is hostile: a FIFO, a socket or a
// device named as the verse file, a twin folder planted by another user, a working directory of
// 200 characters, and memory that cannot be had at any allocation of a whole run. Every run
// ends (never hangs, never aborts) with the terminal as it was.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"

namespace pellix {
namespace {

namespace fs = std::filesystem;
using testing::ExpectSameMode;
using testing::PtyOptions;
using testing::PtyRun;

const std::string kPellix2 = PELLIX2_PROGRAM;
const std::string kPellscan = PELLSCAN_PROGRAM;
const std::string kFailAllocation = PELLIX_FAIL_ALLOCATION_LIBRARY;

std::string VerseFile(int verses, const std::string& words = "Verse") {
  std::string file = "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n" + std::to_string(verses) + "\r\n";
  for (int verse = 1; verse <= verses; ++verse) {
    file += words + " " + std::to_string(verse) + "\r\n(Reference)\r\n@\r\n";
  }
  return file;
}

// Both programs reading the verse file of `folder`: the daily one named with it, the counter
// started in it.
struct Reader {
  const char* name;
  std::string program;
  bool namesFolder;
};
const Reader kReaders[] = {{"pellix2", kPellix2, true}, {"pellscan", kPellscan, false}};

std::vector<std::string> Arguments(const Reader& reader, const std::string& folder) {
  return reader.namesFolder ? std::vector<std::string>{folder} : std::vector<std::string>{};
}

// Standard input from /dev/null: the report is shown without the prompt, so nothing waits.
PtyOptions In(const std::string& folder) {
  PtyOptions options;
  options.workingDirectory = folder;
  options.standardInputFile = "/dev/null";
  return options;
}

void ExpectSaneEnd(PtyRun& run) {
  ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
  EXPECT_EQ(run.terminatingSignal(), 0) << run.received();
  EXPECT_TRUE(run.cursorVisible());
  ExpectSameMode(run.modeBefore(), run.ModeNow());
}

class HostileTest : public ::testing::Test {
 protected:
  testing::TempDir folder;
};

// A FIFO (which would wait for a writer for ever), a socket, or a device reached through the
// verse file's name is a Path/File access error, at once.
TEST_F(HostileTest, VerseFileThatIsNoFile) {
  struct Kind {
    const char* name;
    void (*make)(const fs::path& path);
  } kinds[] = {
      {"FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"/dev/zero", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
      {"/dev/urandom", [](const fs::path& path) { fs::create_symlink("/dev/urandom", path); }},
      {"/dev/null", [](const fs::path& path) { fs::create_symlink("/dev/null", path); }},
      {"/dev/tty", [](const fs::path& path) { fs::create_symlink("/dev/tty", path); }},
      {"socket",
       [](const fs::path& path) {
         const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(path.string().size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, path.c_str());
         ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(listening);
       }},
  };
  for (const Kind& kind : kinds) {
    for (const Reader& reader : kReaders) {
      SCOPED_TRACE(std::string(reader.name) + " on " + kind.name);
      testing::TempDir verses;
      kind.make(verses.path() / "PELLTEXT.DAT");
      const std::string folderName = verses.path().string();
      PtyRun run(reader.program, Arguments(reader, folderName), In(folderName));
      ExpectSaneEnd(run);
      EXPECT_EQ(run.exitStatus(), 255);
      EXPECT_NE(run.received().find("Path/File access error in "), std::string::npos)
          << run.received();
    }
  }
}

// Another user's upper-case twin of the verse folder, or of the verse file, is not taken.
TEST_F(HostileTest, TwinOfAnotherUserIsNotTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "making entries of another user takes root";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  const auto giveAway = [nobody](const fs::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  };
  folder.Write("share/verses/pelltext.dat", VerseFile(3, "Ours"));
  folder.Write("share/VERSES/PELLTEXT.DAT", VerseFile(5, "Planted"));
  folder.Write("share/verses/PELLTEXT.DAT", VerseFile(5, "Planted"));
  giveAway(folder.path() / "share/VERSES");
  giveAway(folder.path() / "share/VERSES/PELLTEXT.DAT");
  giveAway(folder.path() / "share/verses/PELLTEXT.DAT");
  const std::string ours = (folder.path() / "share/verses").string();

  PtyRun daily(kPellix2, {ours}, In(ours));
  ExpectSaneEnd(daily);
  EXPECT_EQ(daily.exitStatus(), 0);
  EXPECT_NE(daily.ScreenText().find("Ours "), std::string::npos) << daily.ScreenText();
  EXPECT_EQ(daily.ScreenText().find("Planted"), std::string::npos) << daily.ScreenText();

  PtyRun counter(kPellscan, {}, In(ours));
  ExpectSaneEnd(counter);
  EXPECT_EQ(counter.exitStatus(), 0);
  EXPECT_NE(counter.ScreenText().find("Total verses found in PELLTEXT.DAT are 3"),
            std::string::npos)
      << counter.ScreenText();
}

// A working directory of more than 200 characters, beside siblings that share the short forms
// of its folders: both programs read the verse file there.
TEST_F(HostileTest, DeepWorkingDirectory) {
  fs::path deep = folder.path();
  for (const char* level : {"Shared Bible Verse Collections of the Parish",
                            "Verses Chosen for the Daily Reading Second Edition",
                            "Contributions From the Congregation Members",
                            "Current Selection of the Season", "Psalms and Proverbs"}) {
    fs::create_directories(deep / (std::string(level) + " (old)"));
    std::ofstream(deep / (std::string(level) + " (old)") / "PELLTEXT.DAT") << VerseFile(9, "Old");
    deep /= level;
  }
  fs::create_directories(deep);
  ASSERT_GE(deep.string().size(), 200u);
  std::ofstream(deep / "PELLTEXT.DAT") << VerseFile(4, "Deep");

  PtyRun counter(kPellscan, {}, In(deep.string()));
  ExpectSaneEnd(counter);
  EXPECT_EQ(counter.exitStatus(), 0) << counter.ScreenText();
  EXPECT_NE(counter.ScreenText().find("Total verses found in PELLTEXT.DAT are 4"),
            std::string::npos)
      << counter.ScreenText();

  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{deep.string()}}) {
    SCOPED_TRACE(arguments.size());
    PtyRun daily(kPellix2, arguments, In(deep.string()));
    ExpectSaneEnd(daily);
    EXPECT_EQ(daily.exitStatus(), 0) << daily.ScreenText();
    EXPECT_NE(daily.ScreenText().find("Deep "), std::string::npos) << daily.ScreenText();
  }
}

// Memory that cannot be had, at every allocation of a whole run in turn (a preloaded operator
// new fails the n-th, n = 1, 2, ... until a run needs no more; then once more with every later
// allocation failing too, as when memory is gone for good): each run ends with the report of
// error 7 or the start-up failure, status 255, and the terminal as it was; never an abort.
TEST_F(HostileTest, EveryAllocationCanFail) {
  folder.Write("PELLTEXT.DAT", VerseFile(7, std::string(3000, 'w')));
  const std::string mark = (folder.path() / "failed-allocation").string();
  // Memory gone once or for good; for good also on a terminal that takes only a stream of text.
  const struct Pass {
    bool forGood;
    const char* term;
  } passes[] = {{false, "xterm"}, {true, "xterm"}, {true, "dumb"}};
  for (const Pass& pass : passes) {
    const bool forGood = pass.forGood;
    for (const Reader& reader : kReaders) {
      int reports = 0;
      int startUpFailures = 0;
      int n = 1;
      for (; n < 20000; ++n) {
        SCOPED_TRACE(std::string(reader.name) + " failing allocation " + std::to_string(n) +
                     (forGood ? " and every later one" : "") + " on " + pass.term);
        fs::remove(mark);
        PtyOptions options = In(folder.path().string());
        // Now and then with the prompt shown, answered by a key.
        const bool prompt = n % 16 == 1;
        if (prompt) options.standardInputFile.clear();
        options.environment = {"LD_PRELOAD=" + kFailAllocation,
                               "PELLIX_FAIL_ALLOCATION=" + std::to_string(n),
                               "PELLIX_ALLOCATION_MARK=" + mark};
        if (forGood) options.environment.push_back("PELLIX_FAIL_EVERY_LATER_ALLOCATION=1");
        options.term = pass.term;
        PtyRun run(reader.program, Arguments(reader, folder.path().string()), options);
        // Keys typed within the prompt's first half second are discarded.
        if (prompt && run.WaitForText("Hit any key", 2000) && run.StillRunningAfter(700)) {
          run.Type(" ");
        }
        ExpectSaneEnd(run);
        if (!fs::exists(mark)) {
          if (n == 1) GTEST_SKIP() << "this build's allocations cannot be taken over";
          EXPECT_EQ(run.exitStatus(), 0) << run.received();
          break;
        }
        EXPECT_EQ(run.exitStatus(), 255) << run.received();
        EXPECT_EQ(run.received().find("terminate"), std::string::npos) << run.received();
        if (run.received().find("Out of memory in ") != std::string::npos) {
          ++reports;
        } else {
          EXPECT_NE(run.received().find("Out of memory"), std::string::npos) << run.received();
          ++startUpFailures;
        }
        if (::testing::Test::HasFailure()) break;  // one failing run tells enough
      }
      std::printf("%s%s on %s: %d allocations, %d reports of error 7, %d start-up failures\n",
                  reader.name, forGood ? " (for good)" : "", pass.term, n - 1, reports,
                  startUpFailures);
      EXPECT_GT(reports, 0);
    }
  }
}

// The same with the whole process short of memory, as `ulimit -v` makes it: from a limit at
// which the program cannot even be loaded up to one at which the run succeeds, every run ends
// with the loader's refusal, the start-up failure, the report of error 7 or success, and the
// terminal as it was. The sanitizers need far more address space than any such limit.
TEST_F(HostileTest, EveryAddressSpaceLimit) {
  PELLIX_SKIP_UNDER_SANITIZERS();
  // A verse with a long line: the line is what needs memory late in the run.
  folder.Write("PELLTEXT.DAT", VerseFile(2, std::string(32000, 'w')));
  for (const Reader& reader : kReaders) {
    int outOfMemory = 0;
    long limitKb = 3072;
    for (; limitKb < 65536; limitKb += 64) {
      SCOPED_TRACE(std::string(reader.name) + " within " + std::to_string(limitKb) + " KB");
      PtyOptions options = In(folder.path().string());
      options.addressSpaceLimitKb = limitKb;
      PtyRun run(reader.program, Arguments(reader, folder.path().string()), options);
      ExpectSaneEnd(run);
      EXPECT_EQ(run.received().find("terminate"), std::string::npos) << run.received();
      if (run.exitStatus() == 0) break;
      if (run.exitStatus() == 127) continue;  // the loader could not map the program
      EXPECT_EQ(run.exitStatus(), 255) << run.received();
      EXPECT_NE(run.received().find("Out of memory"), std::string::npos) << run.received();
      ++outOfMemory;
      if (::testing::Test::HasFailure()) break;
    }
    std::printf("%s: runs short of memory up to %ld KB: %d\n", reader.name, limitKb, outOfMemory);
    EXPECT_GT(outOfMemory, 0);
  }
}

}  // namespace
}  // namespace pellix
