// Text-file input on real files in a temporary folder: line ends, Ctrl-Z, buffer blocks, the
// name rules, the look-up on the host, and every run-time error of opening and reading. Failing
// system calls are made by swapping entries of the system-call table.
#include "runtime/text_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/system_calls.h"
#include "runtime/frame.h"
#include "runtime/numeric_fields.h"
#include "tests/doubles/memory_output.h"
#include "tests/support/runtime_error.h"
#include "tests/support/temp_dir.h"

namespace pellix {
namespace {

namespace fs = std::filesystem;

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Reads counted through the real read, the one numbered `failingRead` failing with `readError`.
int readCalls = 0;
int failingRead = 0;
int readError = 0;
long CountingRead(int descriptor, void* buffer, std::size_t count) {
  ++readCalls;
  if (readCalls == failingRead) {
    errno = readError;
    return -1;
  }
  return platform::RealSystemCalls().read(descriptor, buffer, count);
}

using Lines = std::vector<std::string>;

class TextInputTest : public ::testing::Test {
 protected:
  TextInputTest() {
    dir.Enter();
    readCalls = 0;
    failingRead = 0;
    platform::systemCalls.read = CountingRead;
  }
  ~TextInputTest() override {
    CloseAll();
    errorState.inputRedirected = false;
  }

  void Open(std::string_view bytes, std::int16_t recordLength = -1) {
    dir.Write("pelltext.dat", bytes);
    OpenInput("I", 1, "PELLTEXT.DAT", recordLength);
  }

  // The bytes as a serial line gives them: a character device reached by its device name.
  void OpenSerialLine(std::string_view bytes) {
    static std::string line;
    line = dir.Write("line", bytes).string();
    platform::systemCalls.open = [](const char*, int flags) {
      return platform::RealSystemCalls().open(line.c_str(), flags);
    };
    platform::systemCalls.fileType = [](int, platform::FileType* type) {
      *type = platform::FileType::kCharacterDevice;
      return 0;
    };
    OpenInput("I", 1, "COM1:");
  }

  std::vector<std::string> ReadAllLines() {
    std::vector<std::string> lines;
    while (AtEndOfFile(1) == 0) lines.push_back(ReadLine(1));
    return lines;
  }

  // The current directory as the full names show it (the temporary folders have names of
  // eight characters at most).
  std::string Here() const {
    std::string here = "C:" + fs::current_path().string();
    for (char& c : here) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
    return here;
  }

  platform::ScopedSystemCalls calls;
  testing::TempDir dir;
};

// ============================================================================================
// Reading lines
// ============================================================================================

TEST_F(TextInputTest, LineEndsNulAndCtrlZ) {
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"A\rB\r\n", {"A", "B"}},
      {"A\nB\r\n", {"A\nB"}},
      {"A\n\rB\r\n", {"A\n\rB"}},
      {"A\n\n\rB\r\n", {"A\n\n\rB"}},
      {"A\nB\nC\n", {"A\nB\nC\n"}},
      {std::string("A\0B\r\n", 5), {"AB"}},
      {"AB\x1a"
       "C\r\n",
       {"AB"}},
      {"A\r\n\x1a\r\nB\r\n", {"A"}},
      {"A\r\nB", {"A", "B"}},
      {"\r\n\r\n", {"", ""}},
      {"A\r\r\nB\r\n", {"A", "", "B"}},
      {"14   \r\n", {"14   "}},
      {" \tX\t \r\n", {" \tX\t "}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    Open(c.bytes);
    EXPECT_EQ(ReadAllLines(), c.lines);
    EXPECT_RUNTIME_ERROR(ReadLine(1), 62);
    CloseAll();
  }
}

TEST_F(TextInputTest, CtrlZEndsTheFileForGood) {
  Open(
      "AB\x1a"
      "C\r\nD\r\n");
  EXPECT_EQ(ReadLine(1), "AB");
  EXPECT_EQ(AtEndOfFile(1), -1);
  EXPECT_RUNTIME_ERROR(ReadLine(1), 62);
  EXPECT_RUNTIME_ERROR(ReadLine(1), 62);
  EXPECT_EQ(AtEndOfFile(1), -1);
}

TEST_F(TextInputTest, EmptyFileIsAtItsEndAtOnce) {
  Open("");
  EXPECT_EQ(AtEndOfFile(1), -1);
  EXPECT_RUNTIME_ERROR(ReadLine(1), 62);
}

TEST_F(TextInputTest, LinesAcrossBlockBoundaries) {
  for (std::size_t length : {299, 300, 510, 511, 512, 513, 1023, 1024, 2000}) {
    SCOPED_TRACE(length);
    std::string line(length, 'x');
    Open(line + "\r\nNEXT\r\n");
    EXPECT_EQ(ReadAllLines(), (Lines{line, "NEXT"}));
    CloseAll();
  }
}

// Long runs of text are taken many bytes at a time: a byte that matters is found at any place.
TEST_F(TextInputTest, BytesThatMatterAtEveryPlaceInARun) {
  for (std::size_t place = 0; place < 40; ++place) {
    SCOPED_TRACE(place);
    const std::string before(place, 'a');
    const std::string after(40 - place, 'b');
    Open(before + std::string(1, '\0') + after + "\nc" + before + "\r" + after + "\r\n" + before +
         "\x1a" + after);
    Lines expected{before + after + "\nc" + before, after};
    // Ctrl-Z right at the start of a line leaves no line to read.
    if (!before.empty()) expected.push_back(before);
    EXPECT_EQ(ReadAllLines(), expected);
    CloseAll();
  }
}

TEST_F(TextInputTest, ReadingIntoAStringGivesTheSameLinesAndKeepsItOnError) {
  Open("first line of the file\r\nsecond\r\n");
  std::string line = "held before";
  ReadLine(1, line);
  EXPECT_EQ(line, "first line of the file");
  ReadLine(1, line);
  EXPECT_EQ(line, "second");
  EXPECT_RUNTIME_ERROR(ReadLine(1, line), 62);
  EXPECT_EQ(line, "second");
}

TEST_F(TextInputTest, CtrlZRightAtABlockBoundary) {
  for (std::size_t length : {511, 512, 513}) {
    SCOPED_TRACE(length);
    Open(std::string(length, 'x') +
         "\x1a"
         "after\r\n");
    EXPECT_EQ(ReadAllLines(), (Lines{std::string(length, 'x')}));
    CloseAll();
  }
}

TEST_F(TextInputTest, OverlongLineKeepsItsFirst32767Bytes) {
  std::string line;
  for (int i = 0; i < 40000; ++i) line += static_cast<char>('a' + i % 26);
  Open(line + "\r\nNEXT\r\n");
  std::string first = ReadLine(1);
  EXPECT_EQ(first.size(), kStringLimit);
  EXPECT_EQ(first, line.substr(0, kStringLimit));
  EXPECT_EQ(ReadLine(1), "NEXT");
}

TEST_F(TextInputTest, OneSystemReadPerBlockAndNoneAfterTheEnd) {
  Open(std::string(1500, 'x') + "\r\n");  // 1502 bytes: three blocks
  EXPECT_EQ(AtEndOfFile(1), 0);
  EXPECT_EQ(readCalls, 1);
  EXPECT_EQ(ReadLine(1).size(), 1500u);
  EXPECT_EQ(readCalls, 3);
  EXPECT_EQ(AtEndOfFile(1), -1);  // a fourth read finds nothing
  EXPECT_EQ(readCalls, 4);
  EXPECT_RUNTIME_ERROR(ReadLine(1), 62);
  EXPECT_EQ(readCalls, 4);
}

TEST_F(TextInputTest, RecordLengthSetsTheBlockSize) {
  Open("AB\r\n", 2);
  EXPECT_EQ(ReadLine(1), "AB");
  EXPECT_EQ(readCalls, 2);
}

TEST_F(TextInputTest, CharacterDeviceReadsByteByByteAndTakesCtrlZAsData) {
  OpenSerialLine(
      "AB\x1a"
      "C\r\n");
  EXPECT_EQ(ReadLine(1),
            "AB\x1a"
            "C");
  EXPECT_EQ(readCalls, 5);  // one read per byte, and none past the CR that ends the line
}

// ============================================================================================
// Read failures
// ============================================================================================

TEST_F(TextInputTest, FailedReadKeepsThePositionReached) {
  Open(std::string(600, 'x') + "\r\n" + std::string(300, 'y') + "\r\n");
  failingRead = 2;
  readError = EIO;
  EXPECT_RUNTIME_ERROR(ReadLine(1), 75);
  // The first block was taken by the failed statement; reading goes on behind it.
  EXPECT_EQ(ReadLine(1), std::string(88, 'x'));
  EXPECT_EQ(ReadLine(1), std::string(300, 'y'));
}

// A serial line that sends nothing is waited for 10 s at most; the poll stands in for the wait.
int pollTimeoutMs = 0;
int pollAnswers = 0;  // how many polls answer "interrupted" before the one that times out
TEST_F(TextInputTest, SilentSerialLineTimesOut) {
  OpenSerialLine("A\rB\r");
  EXPECT_EQ(ReadLine(1), "A");
  pollAnswers = 2;
  platform::systemCalls.poll = [](pollfd*, nfds_t, int timeoutMs) {
    pollTimeoutMs = timeoutMs;
    if (pollAnswers-- > 0) {
      errno = EINTR;
      return -1;
    }
    return 0;
  };
  const int readsBefore = readCalls;
  EXPECT_RUNTIME_ERROR(ReadLine(1), 24);
  EXPECT_EQ(readCalls, readsBefore) << "nothing was read";
  EXPECT_GT(pollTimeoutMs, 0);
  EXPECT_LE(pollTimeoutMs, 10'000);
  // A line that answers again is read on from where it stopped.
  platform::systemCalls.poll = platform::RealSystemCalls().poll;
  EXPECT_EQ(ReadLine(1), "B");
}

TEST_F(TextInputTest, ReadFailureNumbers) {
  struct Case {
    int error;
    bool characterDevice;
    std::uint16_t expected;
  } cases[] = {
      {EIO, false, 75}, {EISDIR, false, 75}, {EAGAIN, false, 70},
      {EIO, true, 57},  {EAGAIN, true, 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    if (c.characterDevice) {
      OpenSerialLine("A\r\n");
    } else {
      platform::systemCalls.open = platform::RealSystemCalls().open;
      platform::systemCalls.fileType = platform::RealSystemCalls().fileType;
      Open("A\r\n");
    }
    readCalls = 0;
    failingRead = 1;
    readError = c.error;
    EXPECT_RUNTIME_ERROR(AtEndOfFile(1), c.expected);
    // The channel is as it was: the next read, which succeeds, starts at the first byte.
    EXPECT_EQ(ReadLine(1), "A");
    CloseAll();
  }
}

// ============================================================================================
// The channel check and the end-of-file test
// ============================================================================================

TEST_F(TextInputTest, ChannelCheck) {
  Open("A\r\n");
  for (std::int16_t channel : {-1, 0, 2, 255, 256}) {
    SCOPED_TRACE(channel);
    EXPECT_RUNTIME_ERROR(ReadLine(channel), 52);
    EXPECT_RUNTIME_ERROR(ReadNumericField(channel), 52);
    EXPECT_RUNTIME_ERROR(AtEndOfFile(channel), 52);
  }
}

TEST_F(TextInputTest, EndOfFileOfTheStandardInput) {
  errorState.inputRedirected = true;
  EXPECT_EQ(AtEndOfFile(0), 0);
  errorState.inputRedirected = false;
  EXPECT_RUNTIME_ERROR(AtEndOfFile(0), 52);
}

TEST_F(TextInputTest, CloseAllFreesEveryChannel) {
  Open("A\r\n");
  OpenInput("I", 255, "PELLTEXT.DAT");
  CloseAll();
  EXPECT_RUNTIME_ERROR(ReadLine(1), 52);
  EXPECT_RUNTIME_ERROR(ReadLine(255), 52);
  OpenInput("I", 1, "PELLTEXT.DAT");
  EXPECT_EQ(ReadLine(1), "A");
}

// ============================================================================================
// Names
// ============================================================================================

TEST_F(TextInputTest, NamesAsBuilt) {
  platform::systemCalls.currentDirectory = [](std::string* path) {
    *path = "/VERSES";
    return 0;
  };
  struct Case {
    const char* name;
    const char* full;
  } cases[] = {
      {"pelltext.dat", "C:\\VERSES\\PELLTEXT.DAT"},
      {"LONGNAMEXY", "C:\\VERSES\\LONGNAME.XY"},
      {"PELLTEXT.DATA", "C:\\VERSES\\PELLTEXT.DAT"},
      {"C:\\A\\..\\PELLTEXT.DAT", "C:\\PELLTEXT.DAT"},
      {"c:/bible/verses.txt", "C:/BIBLE/VERSES.TXT"},
      {"\\x", "C:\\X"},
      {"C:", "C:\\VERSES\\"},
      {"c:x", "C:\\VERSES\\X"},
      {"..\\x", "C:\\X"},
      {".\\x", "C:\\VERSES\\X"},
      {"x\\.", "C:\\VERSES\\X"},
      {"x\\..", "C:\\VERSES"},
      {"\\A\\B\\..\\..", "C:\\"},
      {"\\.", "C:\\"},
      {"\\A\\\\B", "C:\\A\\\\B"},
      {"\\A\\", "C:\\A\\"},
      {"ABCDEFGHIJKLM", "C:\\VERSES\\ABCDEFGH.IJK"},
      {"PELLTEXT.", "C:\\VERSES\\PELLTEXT."},
      {"a b", "C:\\VERSES\\A B"},
      {"\xe4rger.txt", "C:\\VERSES\\\xe4RGER.TXT"},
      {"*.?", "C:\\VERSES\\*.?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NormalizeFileName(c.name).written(), c.full);
  }
}

TEST_F(TextInputTest, NamesRefused) {
  platform::systemCalls.currentDirectory = [](std::string* path) {
    *path = "/";
    return 0;
  };
  struct Case {
    const char* name;
    std::uint16_t error;
  } cases[] = {
      {"A.B.C", 64},
      {"A<B", 64},
      {"A\x01"
       "B",
       64},
      {".PELLTEXT", 64},
      {"PELLTEXTX.DAT", 64},
      {"..\\PELLTEXT.DAT", 64},
      {"\\..", 64},
      {"...", 64},
      {"A\\.B\\C", 64},
      {"A+B", 64},
      {"A,B", 64},
      {"A;B", 64},
      {"A=B", 64},
      {"A[B]", 64},
      {"A|B", 64},
      {"A\"B", 64},
      {"AB:C", 64},
      {"D:X", 68},
      {"d:\\x", 68},
      {"1:X", 68},
      {"::", 68},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_RUNTIME_ERROR(NormalizeFileName(c.name).written(), c.error);
  }
}

TEST_F(TextInputTest, FullNameHoldsAtMost128Characters) {
  std::string name;
  for (int i = 0; i < 14; ++i) name += "\\ABCDEFGH";
  EXPECT_EQ(NormalizeFileName(name).written().size(), 128u);
  EXPECT_RUNTIME_ERROR(NormalizeFileName(name + "\\").written(), 64);
  // The length counts as the path is built, before ".." takes anything out again.
  EXPECT_RUNTIME_ERROR(NormalizeFileName(name + "\\..\\X").written(), 64);
  // Characters dropped from a long extension do not count.
  EXPECT_EQ(NormalizeFileName(name.substr(0, 117) + "\\ABC.DEFGHIJ").written().size(), 127u);
}

TEST_F(TextInputTest, DeepWorkingDirectoryLeavesNoRoomForARelativeName) {
  // Eleven folders of eleven characters in their 8.3 form: 132 characters before the name.
  platform::systemCalls.currentDirectory = [](std::string* path) {
    path->clear();
    for (int i = 0; i < 11; ++i) *path += "/" + std::string(20, 'd');
    return 0;
  };
  EXPECT_RUNTIME_ERROR(NormalizeFileName("X").written(), 64);
  EXPECT_EQ(NormalizeFileName("\\X").written(), "C:\\X");
}

TEST_F(TextInputTest, WorkingDirectoryIsWrittenInItsShortForm) {
  struct Case {
    const char* host;
    const char* full;
  } cases[] = {
      {"/"
       "home/a-rather-long-user-name/Documents/verses",
       "C:\\HOME\\A-RATHER.-LO\\DOCUMENT.S\\VERSES"},
      {"/.config/my.verse.files", "C:\\CONFIG\\MY.VER"},
      {"/+++/a;b", "C:\\_\\AB"},
      {"/", "C:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    static std::string host;
    host = c.host;
    platform::systemCalls.currentDirectory = [](std::string* path) {
      *path = host;
      return 0;
    };
    EXPECT_EQ(NormalizeFileName("X").written(), std::string(c.full) + (host == "/" ? "X" : "\\X"));
  }
  // A folder of 130 characters is twelve.
  platform::systemCalls.currentDirectory = [](std::string* path) {
    *path = "/" + std::string(130, 'd');
    return 0;
  };
  EXPECT_EQ(NormalizeFileName("X").written(), "C:\\DDDDDDDD.DDD\\X");
}

TEST_F(TextInputTest, UnreadableWorkingDirectoryIsAnUnavailableDevice) {
  platform::systemCalls.currentDirectory = [](std::string*) {
    errno = ENOENT;
    return -1;
  };
  EXPECT_RUNTIME_ERROR(NormalizeFileName("X").written(), 68);
  EXPECT_EQ(NormalizeFileName("\\X").written(), "C:\\X");
}

TEST_F(TextInputTest, WorkingDirectoryIsTheHostsOwn) {
  EXPECT_EQ(NormalizeFileName("pelltext.dat").written(), Here() + "\\PELLTEXT.DAT");
}

// ============================================================================================
// Finding names on the host
// ============================================================================================

TEST_F(TextInputTest, LookUpIgnoresCaseAndFindsShortNames) {
  dir.Write("Documents/My Verses", "short\r\n");
  dir.Write("Documents/verses.txt", "exact\r\n");
  dir.Write("abc", "lower\r\n");
  dir.Write("ABC", "upper\r\n");
  dir.Write("mixed/aBc", "aBc\r\n");
  dir.Write("mixed/Abc", "Abc\r\n");
  struct Case {
    const char* name;
    const char* line;
  } cases[] = {
      {"documents\\verses.txt", "exact"},
      {"DOCUMENT.S\\MY VERSE.S", "short"},
      {"DOCUMENT.S/VERSES.TXT", "exact"},
      {"abc", "lower"},  // there exactly as typed
      {"ABC", "upper"},
      {"mixed\\abc", "Abc"},  // two that match ignoring case: the first in byte order
      {"mixed\\aBC", "Abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenInput("I", 1, c.name);
    EXPECT_EQ(ReadLine(1), c.line);
    CloseAll();
  }
}

TEST_F(TextInputTest, HostPathOfIsWhatOpeningOpens) {
  dir.Write("Documents/My Verses/pelltext.dat", "x\r\n");
  const std::string here = fs::current_path().string();
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"DOCUMENT.S\\MY VERSE.S", here + "/Documents/My Verses"},
      {"documents\\my verse.s\\PELLTEXT.DAT", here + "/Documents/My Verses/pelltext.dat"},
      {"DOCUMENT.S\\MISSING", here + "/Documents/MISSING"},
      {"DOCUMENT.S\\", here + "/Documents/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HostPathOf(c.name), c.path);
  }
  EXPECT_RUNTIME_ERROR(HostPathOf("NODIR\\X"), 76);
  EXPECT_RUNTIME_ERROR(HostPathOf("D:X"), 68);
  EXPECT_RUNTIME_ERROR(HostPathOf("A<B"), 64);
  EXPECT_RUNTIME_ERROR(HostPathOf("PELL*.DAT"), 64);
  EXPECT_RUNTIME_ERROR(HostPathOf("COM1:"), 64);
  EXPECT_RUNTIME_ERROR(HostPathOf(""), 52);
}

TEST_F(TextInputTest, WildcardsAreOrdinaryBeforeTheLastComponent) {
  dir.Write("A*/X", "star\r\n");
  OpenInput("I", 1, "A*\\X");
  EXPECT_EQ(ReadLine(1), "star");
  EXPECT_RUNTIME_ERROR(OpenInput("I", 2, "A*\\X*"), 64);
  EXPECT_RUNTIME_ERROR(OpenInput("I", 2, "PELLTEXT.*"), 64);
  EXPECT_RUNTIME_ERROR(OpenInput("I", 2, "PELL?EXT.DAT"), 64);
}

TEST_F(TextInputTest, HostAnswersOnOpening) {
  dir.Write("file.txt", "x\r\n");
  dir.MakeDirectory("sub");
  fs::create_symlink("loop", dir.path() / "loop");
  struct Case {
    const char* name;
    std::uint16_t error;
  } cases[] = {
      {"MISSING.DAT", 53},  {"NODIR\\PELLTEXT.DAT", 76},
      {"FILE.TXT\\X", 76},  {"FILE.TXT\\X\\Y", 76},
      {"FILE.TXT\\", 76},   {"SUB", 75},
      {"SUB\\", 75},        {"LOOP", 75},
      {"SUB\\MISSING", 53}, {"\\NODIR.PEL\\X", 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_RUNTIME_ERROR(OpenInput("I", 1, c.name), c.error);
  }
  // A failed open leaves the channel free.
  OpenInput("I", 1, "FILE.TXT");
  EXPECT_EQ(ReadLine(1), "x");
}

TEST_F(TextInputTest, SystemRefusalsOnOpening) {
  dir.Write("file.txt", "x\r\n");
  static int openError;
  platform::systemCalls.open = [](const char*, int) {
    errno = openError;
    return -1;
  };
  struct Case {
    int error;
    std::uint16_t expected;
  } cases[] = {{EACCES, 75}, {EMFILE, 67}, {ENFILE, 67}, {EBUSY, 70}, {ETXTBSY, 70}, {EIO, 75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    openError = c.error;
    EXPECT_RUNTIME_ERROR(OpenInput("I", 1, "FILE.TXT"), c.expected);
  }
}

TEST_F(TextInputTest, TooManyFilesWhileListingADirectory) {
  dir.Write("sub/file.txt", "x\r\n");
  platform::systemCalls.listDirectory = [](const char*, std::vector<std::string>*) {
    errno = EMFILE;
    return -1;
  };
  EXPECT_RUNTIME_ERROR(OpenInput("I", 1, "SUB\\FILE.TXT"), 67);
}

// Owners through the table: the running user is 1000; the entries named in `strangers` belong
// to user 1234, those in `rootOwned` to root, every other to the running user.
std::vector<std::string> strangers;
std::vector<std::string> rootOwned;
bool ownerUnknown = false;
int OwnerOfEntry(const char* path, uid_t* owner) {
  if (ownerUnknown) {
    errno = EACCES;
    return -1;
  }
  const std::string name = fs::path(path).filename().string();
  *owner = 1000;
  if (std::find(strangers.begin(), strangers.end(), name) != strangers.end()) *owner = 1234;
  if (std::find(rootOwned.begin(), rootOwned.end(), name) != rootOwned.end()) *owner = 0;
  return 0;
}

TEST_F(TextInputTest, StrangersTwinIsTakenLast) {
  platform::systemCalls.entryOwner = OwnerOfEntry;
  platform::systemCalls.geteuid = [] { return uid_t{1000}; };
  for (const char* folder : {"VERSES", "verses", "Verses", "VERSEFILES", "other", "OTHER"}) {
    dir.Write(std::string(folder) + "/pelltext.dat", std::string(folder) + "\r\n");
  }
  struct Case {
    const char* name;
    std::vector<std::string> strangers;
    std::vector<std::string> rootOwned;
    const char* line;
  } cases[] = {
      // Ours is taken before a stranger's that matches better.
      {"VERSES\\pelltext.dat", {"VERSES"}, {}, "Verses"},
      {"VERSES\\pelltext.dat", {"VERSES", "Verses"}, {}, "verses"},
      {"VERSEFIL.ES\\pelltext.dat", {}, {}, "VERSEFILES"},
      {"versefil.es\\pelltext.dat", {"VERSEFILES"}, {}, "VERSEFILES"},
      // Even one named exactly as typed.
      {"verses\\pelltext.dat", {"verses"}, {}, "VERSES"},
      {"Verses\\pelltext.dat", {"Verses", "VERSES"}, {}, "verses"},
      // Root's is as good as ours; among ours the usual order holds.
      {"VERSES\\pelltext.dat", {}, {"VERSES"}, "VERSES"},
      {"VERSES\\pelltext.dat", {"Verses"}, {"VERSES"}, "VERSES"},
      {"verses\\pelltext.dat", {"Verses"}, {"VERSES"}, "verses"},
      // Only strangers' match: the first of theirs in the usual order.
      {"VERSES\\pelltext.dat", {"VERSES", "Verses", "verses"}, {}, "VERSES"},
      {"OTHER\\pelltext.dat", {"OTHER"}, {}, "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " strangers " << c.strangers.size());
    strangers = c.strangers;
    rootOwned = c.rootOwned;
    OpenInput("I", 1, c.name);
    EXPECT_EQ(ReadLine(1), c.line);
    CloseAll();
  }
  // An entry whose owner cannot be told counts as a stranger's: the usual order decides.
  ownerUnknown = true;
  OpenInput("I", 1, "VERSES\\pelltext.dat");
  EXPECT_EQ(ReadLine(1), "VERSES");
  ownerUnknown = false;
}

// Two folders whose names share a short form (both MY-VERSE.S-2): the one typed in full is the
// one read, however it is reached. pellix2 upper-cases its command tail, so the names come in
// upper case as well.
TEST_F(TextInputTest, OfSiblingsSharingAShortFormTheOneTypedIsRead) {
  platform::systemCalls.entryOwner = OwnerOfEntry;
  platform::systemCalls.geteuid = [] { return uid_t{1000}; };
  strangers.clear();
  rootOwned.clear();
  dir.Write("my-verses-2025/pelltext.dat", "2025\r\n");
  dir.Write("my-verses-2026/pelltext.dat", "2026\r\n");
  const std::string root = fs::current_path().string();
  struct Case {
    const char* inside;  // the working directory below the folder, "" for the folder itself
    std::string name;
    const char* line;
  } cases[] = {
      {"", root + "/my-verses-2026/pelltext.dat", "2026"},
      {"", root + "/MY-VERSES-2026/PELLTEXT.DAT", "2026"},
      {"", root + "/my-verses-2025/pelltext.dat", "2025"},
      {"", "my-verses-2026\\pelltext.dat", "2026"},
      {"", "MY-VERSES-2026\\PELLTEXT.DAT", "2026"},
      {"", "My-Verses-2026\\PELLTEXT.DAT", "2026"},
      {"", "my-verses-2025\\pelltext.dat", "2025"},
      // The short form alone: the first in byte order, as before.
      {"", "MY-VERSE.S-2\\PELLTEXT.DAT", "2025"},
      {"my-verses-2025", "..\\MY-VERSES-2026\\PELLTEXT.DAT", "2026"},
      {"my-verses-2025", root + "/MY-VERSES-2026/PELLTEXT.DAT", "2026"},
      {"my-verses-2026", root + "/MY-VERSES-2026/PELLTEXT.DAT", "2026"},
      {"my-verses-2026", "PELLTEXT.DAT", "2026"},
      // Written as the working directory writes itself: the working directory.
      {"my-verses-2026", "..\\MY-VERSE.S-2\\PELLTEXT.DAT", "2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " from " << c.inside);
    fs::current_path(fs::path(root) / c.inside);
    OpenInput("I", 1, c.name);
    EXPECT_EQ(ReadLine(1), c.line);
    CloseAll();
  }
  fs::current_path(root);
  // A stranger's twin named exactly as typed still loses to ours.
  dir.Write("MY-VERSES-2026/pelltext.dat", "stranger\r\n");
  strangers = {"MY-VERSES-2026"};
  OpenInput("I", 1, "MY-VERSES-2026\\PELLTEXT.DAT");
  EXPECT_EQ(ReadLine(1), "2026");
  strangers.clear();
}

// On the host: a twin made by `nobody` beside our folder is not taken. Needs root to make it.
TEST_F(TextInputTest, StrangersTwinOnTheHost) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a folder of another user takes root";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
  dir.Write("verses/pelltext.dat", "ours\r\n");
  dir.Write("VERSES/pelltext.dat", "planted\r\n");
  ASSERT_EQ(::chown((dir.path() / "VERSES").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::chown((dir.path() / "VERSES/pelltext.dat").c_str(), nobody->pw_uid, nobody->pw_gid),
            0);
  OpenInput("I", 1, "verses\\pelltext.dat");
  EXPECT_EQ(ReadLine(1), "ours");
}

// Folders that share their short form: the working directory is the one found, never a
// sibling that the short form would match first.
TEST_F(TextInputTest, WorkingDirectoryIsFoundNotMatched) {
  const std::string sibling = "a folder with a long name - first";
  const std::string here = "a folder with a long name - second";
  dir.Write(sibling + "/pelltext.dat", "sibling\r\n");
  dir.Write(here + "/pelltext.dat", "here\r\n");
  fs::current_path(dir.path() / here);
  const std::string fullName = NormalizeFileName("pelltext.dat").written();
  for (const std::string& name : {std::string("PELLTEXT.DAT"), fullName}) {
    SCOPED_TRACE(name);
    OpenInput("I", 1, name);
    EXPECT_EQ(ReadLine(1), "here");
    CloseAll();
  }
  // Above the working directory the usual look-up goes on.
  fs::current_path(dir.path());
  OpenInput("I", 1, "A FOLDER. WI\\pelltext.dat");
  EXPECT_EQ(ReadLine(1), "sibling");
}

// For random trees of long names that collide in their short forms, in any case and with
// characters no name may hold, a name built from the working directory opens the file there.
TEST_F(TextInputTest, NamesFromTheWorkingDirectoryOpenThere) {
  std::mt19937 random(20261212);
  const std::vector<std::string> stems = {"Verse Collection ", "verse collection ",
                                          "VERSE.COLLECTION.", ".hidden verses ",
                                          "a+b;c=d ",          "x"};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    testing::TempDir tree;
    fs::path where = tree.path();
    const int depth = 1 + static_cast<int>(random() % 6);
    for (int level = 0; level < depth; ++level) {
      // Siblings whose names differ only far behind their eighth character, or in case.
      const std::string stem = stems[random() % stems.size()];
      const int siblings = 1 + static_cast<int>(random() % 3);
      const int chosen = static_cast<int>(random() % static_cast<unsigned>(siblings));
      for (int sibling = 0; sibling < siblings; ++sibling) {
        const fs::path folder = where / (stem + std::to_string(sibling));
        fs::create_directories(folder);
        std::ofstream(folder / "PELLTEXT.DAT") << "decoy " << level << "\r\n";
      }
      where /= stem + std::to_string(chosen);
    }
    fs::remove(where / "PELLTEXT.DAT");
    std::ofstream(where / (random() % 2 ? "pelltext.dat" : "PellText.Dat")) << "here\r\n";
    fs::current_path(where);
    std::string fullName;
    try {
      fullName = NormalizeFileName("pelltext.dat").written();
    } catch (const RuntimeError& error) {
      // A tree too deep for a full name is refused as a bad name, never found elsewhere.
      EXPECT_EQ(error.number(), 64);
      continue;
    }
    for (const std::string& name : {std::string("pelltext.dat"), fullName}) {
      SCOPED_TRACE(name + " in " + where.string());
      try {
        OpenInput("I", 1, name);
        EXPECT_EQ(ReadLine(1), "here");
      } catch (const RuntimeError& error) {
        ADD_FAILURE() << "run-time error " << error.number();
      }
      CloseAll();
    }
    fs::current_path(dir.path());
  }
}

TEST_F(TextInputTest, UnreadableDirectoryStillFindsAnExactName) {
  dir.Write("SUB/FILE.TXT", "x\r\n");
  platform::systemCalls.listDirectory = [](const char*, std::vector<std::string>*) {
    errno = EACCES;
    return -1;
  };
  OpenInput("I", 1, "SUB\\FILE.TXT");
  EXPECT_EQ(ReadLine(1), "x");
}

// ============================================================================================
// The checks of OpenInput, in their order
// ============================================================================================

TEST_F(TextInputTest, OpenInputChecksInOrder) {
  dir.Write("pelltext.dat", "x\r\n");
  OpenInput("I", 1, "PELLTEXT.DAT");
  struct Case {
    const char* mode;
    std::int16_t channel;
    const char* name;
    std::int16_t recordLength;
    std::uint16_t expected;
  } cases[] = {
      {"", -1, "", 0, 52},  // the channel first
      {"I", 256, "PELLTEXT.DAT", -1, 52},
      {"", 2, "PELLTEXT.DAT", -1, 54},  // then the mode
      {"X", 2, "PELLTEXT.DAT", -1, 54},
      {"I", 2, "", -1, 52},       // then an empty name
      {"I", 0, "A.B.C", -1, 64},  // the name's rules before channel 0
      {"I", 0, "D:X", -1, 68},
      {"I", 0, "PELLTEXT.DAT", 0, 52},  // channel 0 before the record length
      {"I", 1, "A.B.C", -1, 64},        // the name before an open channel
      {"I", 1, "PELLTEXT.DAT", 0, 55},  // an open channel before the record length
      {"I", 2, "PELLTEXT.DAT", 0, 5},
      {"I", 2, "PELLTEXT.DAT", -2, 5},
      {"I", 2, "MISSING.DAT", -2, 5},  // the record length before the file
      {"I", 2, "SCRN:", -1, 54},       // devices that give nothing to read
      {"i", 2, "cons:", -1, 54},
      {"I", 2, "LPT1:", -1, 54},
      {"I", 2, "lpt3:x", -1, 54},
      {"I", 2, "PIPE:", -1, 64},
      {"I", 2, "PIPE:pellix-no-such-program", -1, 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << " " << c.channel << " " << c.name);
    EXPECT_RUNTIME_ERROR(OpenInput(c.mode, c.channel, c.name, c.recordLength), c.expected);
  }
  // Lower-case modes and a second channel on the same file are fine.
  OpenInput("input", 2, "pelltext.dat");
  EXPECT_EQ(ReadLine(2), "x");
  EXPECT_EQ(ReadLine(1), "x");
}

TEST_F(TextInputTest, NamesThatAreNotDevices) {
  dir.Write("SCRN", "not a device\r\n");
  dir.Write("sub/SCRN", "nor this\r\n");
  // "SCRN" without its colon, and a device name with something in front, are file names; a
  // colon in a file name is refused.
  OpenInput("I", 1, "SCRN");
  EXPECT_EQ(ReadLine(1), "not a device");
  EXPECT_RUNTIME_ERROR(OpenInput("I", 2, "SUB\\SCRN:"), 64);
  EXPECT_RUNTIME_ERROR(OpenInput("I", 2, "XSCRN:"), 64);
}

TEST_F(TextInputTest, SerialPortsAreTheHostsSerialLines) {
  static std::string asked;
  platform::systemCalls.open = [](const char* path, int) {
    asked = path;
    errno = ENOENT;
    return -1;
  };
  EXPECT_RUNTIME_ERROR(OpenInput("I", 1, "COM1:9600,N,8,1"), 68);
  EXPECT_EQ(asked, "/dev/ttyS0");
  EXPECT_RUNTIME_ERROR(OpenInput("I", 1, "com2:"), 68);
  EXPECT_EQ(asked, "/dev/ttyS1");
  EXPECT_RUNTIME_ERROR(OpenInput("I", 1, "KYBD:"), 68);
  EXPECT_EQ(asked, "/dev/tty");
}

// A port is opened without waiting for a carrier; one that cannot be had at once (busy, locked,
// without its hardware) is unavailable rather than waited for.
TEST_F(TextInputTest, SerialPortThatCannotBeHadAtOnce) {
  static int refusal;
  static int flagsAsked;
  platform::systemCalls.open = [](const char*, int flags) {
    flagsAsked = flags;
    errno = refusal;
    return -1;
  };
  for (int error : {EBUSY, EAGAIN, EIO, ENXIO, ENODEV, ENOENT}) {
    SCOPED_TRACE(error);
    refusal = error;
    flagsAsked = 0;
    EXPECT_RUNTIME_ERROR(OpenInput("I", 1, "COM1:"), 68);
    EXPECT_NE(flagsAsked & O_NONBLOCK, 0);
  }
  refusal = EACCES;
  EXPECT_RUNTIME_ERROR(OpenInput("I", 1, "COM2:"), 75);
}

TEST_F(TextInputTest, PipeReadsAStartedProgramsOutput) {
  OpenInput("I", 1, "PIPE:printf A\\r\\nB\\nC\\r\\n\\032D");
  EXPECT_EQ(ReadAllLines(), (Lines{"A", "B\nC"}));
}

TEST_F(TextInputTest, KeyboardLinesEndWhereTheTerminalEndsThem) {
  // The terminal is stood in for by a file of typed lines, as a character device.
  static std::string typed;
  typed = dir.Write("typed",
                    "14\nA\x1a"
                    "B\n")
              .string();
  platform::systemCalls.open = [](const char*, int flags) {
    return platform::RealSystemCalls().open(typed.c_str(), flags);
  };
  platform::systemCalls.fileType = [](int, platform::FileType* type) {
    *type = platform::FileType::kCharacterDevice;
    return 0;
  };
  OpenInput("I", 1, "KYBD:");
  EXPECT_EQ(ReadInteger(1), 14);
  EXPECT_EQ(ReadLine(1),
            "A\x1a"
            "B");
  EXPECT_EQ(AtEndOfFile(1), -1);
}

TEST_F(TextInputTest, DeviceNamesAreRemovedFromTheCounter) {
  static const ModuleInfo kCounter = {"PELLSCAN", false, 0x1D62, false, true};
  platform::MemoryOutput output;
  platform::Host host;
  host.standardOutput = &output;
  host.outputRedirected = true;
  EXPECT_EQ(RunProgram(
                kCounter, [] { OpenInput("I", 1, "SCRN:"); }, host),
            65535);
  EXPECT_NE(output.bytes().find("Feature removed"), std::string::npos) << output.bytes();
}

// A name of a file leads to a regular file: a FIFO (which would wait for a writer for ever), a
// socket, or a device reached through a name is refused like a directory, at once.
TEST_F(TextInputTest, OnlyRegularFilesByName) {
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (dir.path() / "socket").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listening, 1), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zero");
  fs::create_symlink("/dev/null", dir.path() / "null");
  fs::create_symlink("fifo", dir.path() / "pelltext.dat");
  const int before = OpenDescriptors();
  for (const char* name : {"FIFO", "SOCKET", "ZERO", "NULL", "PELLTEXT.DAT", "\\DEV\\NULL",
                           "\\DEV\\ZERO", "\\DEV\\URANDOM"}) {
    SCOPED_TRACE(name);
    EXPECT_RUNTIME_ERROR(OpenInput("I", 1, name), 75);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  ::close(listening);
  // Through the table: whatever the open gives that is not a regular file is closed again.
  static std::vector<int> closed;
  closed.clear();
  platform::systemCalls.close = [](int descriptor) {
    closed.push_back(descriptor);
    return platform::RealSystemCalls().close(descriptor);
  };
  for (platform::FileType type : {platform::FileType::kPipe, platform::FileType::kCharacterDevice,
                                  platform::FileType::kOther}) {
    static platform::FileType told;
    told = type;
    platform::systemCalls.fileType = [](int, platform::FileType* answer) {
      *answer = told;
      return 0;
    };
    dir.Write("plain", "x\r\n");
    EXPECT_RUNTIME_ERROR(OpenInput("I", 1, "PLAIN"), 75);
  }
  EXPECT_EQ(closed.size(), 3u);
}

TEST_F(TextInputTest, NoDescriptorIsLeft) {
  dir.Write("pelltext.dat", "x\r\n");
  dir.MakeDirectory("sub");
  CloseAll();
  int before = OpenDescriptors();
  for (int round = 0; round < 3; ++round) {
    OpenInput("I", 1, "PELLTEXT.DAT");
    OpenInput("I", 2, "pelltext.dat");
    OpenInput("I", 3, "PIPE:echo hello");
    EXPECT_EQ(ReadLine(3), "hello\n");
    EXPECT_RUNTIME_ERROR(OpenInput("I", 4, "MISSING"), 53);
    EXPECT_RUNTIME_ERROR(OpenInput("I", 4, "SUB"), 75);
    EXPECT_RUNTIME_ERROR(OpenInput("I", 4, "NODIR\\X"), 76);
    EXPECT_RUNTIME_ERROR(OpenInput("I", 1, "PELLTEXT.DAT"), 55);
    CloseAll();
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace pellix
