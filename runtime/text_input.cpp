// Sequential text-file input through numbered channels.
//
// A name is first built into a full DOS-style path (drive C: is the host root, 8.3 components in
// upper case), then found on the host component by component, so that PELLTEXT.DAT finds
// pelltext.dat and DOCUMENT.S finds Documents. A channel reads through a buffer of 512 bytes,
// one system read per block; a line ends at CR (a following LF belongs to it), a LF alone does
// not end a line, and Ctrl-Z ends a file.
#include "runtime/text_input.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#define PELLIX_SCAN_AVX2 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/files.h"
#include "runtime/frame.h"

namespace pellix {
namespace {

constexpr int kEnd = -1;
constexpr unsigned char kEndOfFileByte = 0x1A;
constexpr std::size_t kPathLimit = 128;
constexpr std::uint16_t kDefaultBufferSize = 512;

enum class DeviceKind { kDiskFile, kKeyboard, kSerialPort, kPipe };

// An open channel. Only input channels are ever opened.
struct FileChannel {
  std::unique_ptr<ByteSource> source;
  DeviceKind deviceKind = DeviceKind::kDiskFile;
  bool isCharacterDevice = false;
  std::uint16_t bufferSize = kDefaultBufferSize;
  std::uint16_t bufferCount = 0;
  std::uint16_t bufferPosition = 0;
  bool hasMoreData = true;
  // Bytes the source has handed over so far; those not yet in the buffer have been taken.
  std::uint64_t bytesDelivered = 0;
  std::unique_ptr<unsigned char[]> buffer;
};

std::array<std::unique_ptr<FileChannel>, 256> channelTable;

bool IsForbiddenInName(char c) {
  static constexpr std::string_view kForbidden = "\"+,:;<=>[]|";
  return static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

char ToUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ToUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ToUpper(c);
  return upper;
}

[[noreturn]] void RaiseSystemError(int error, SystemStep step) {
  RaiseError(ErrorForSystemAnswer(error, step));
}

// A file, a device or a started program, read through its descriptor; closed (and the program
// reaped) with the source.
class DescriptorSource final : public ByteSource {
 public:
  explicit DescriptorSource(platform::OpenedInput handle)
      : handle_(handle),
        readStep_(handle.type == platform::FileType::kCharacterDevice ? SystemStep::kReadDevice
                                                                      : SystemStep::kReadFile) {}
  ~DescriptorSource() override { platform::Close(handle_); }
  DescriptorSource(const DescriptorSource&) = delete;
  DescriptorSource& operator=(const DescriptorSource&) = delete;

  std::size_t Read(char* into, std::size_t room) override {
    platform::ReadAnswer answer =
        platform::Read(handle_.descriptor, reinterpret_cast<unsigned char*>(into), room);
    if (answer.error != 0) RaiseSystemError(answer.error, readStep_);
    return answer.count;
  }

 private:
  platform::OpenedInput handle_;
  SystemStep readStep_;
};

// Bytes in memory that the caller keeps alive.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : rest_(bytes) {}
  std::size_t Read(char* into, std::size_t room) override {
    const std::size_t count = std::min(room, rest_.size());
    std::memcpy(into, rest_.data(), count);
    rest_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view rest_;
};

// ============================================================================================
// Names: the 8.3 rules of one component
// ============================================================================================

// Builds one component of a name a character at a time: at most eight characters of base
// name, a dot, at most three of extension. A ninth base character starts the extension.
class ComponentBuilder {
 public:
  // Adds one character; false when the component breaks the rules.
  bool Add(char c) {
    if (dotLeading_ || (text_.empty() && c == '.')) {
      // Only "." and ".." may begin with a dot; which of them it is shows at the end.
      dotLeading_ = true;
      text_ += c;
      return text_.size() <= 2 && c == '.';
    }
    if (c == '.') {
      if (inExtension_) return false;
      inExtension_ = true;
      text_ += c;
    } else if (!inExtension_) {
      if (baseLength_ == 8) {
        inExtension_ = true;
        text_ += '.';
        text_ += c;
        extensionLength_ = 1;
      } else {
        text_ += c;
        ++baseLength_;
      }
    } else if (extensionLength_ < 3) {
      text_ += c;
      ++extensionLength_;
    }
    return true;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  bool dotLeading_ = false;
  bool inExtension_ = false;
  int baseLength_ = 0;
  int extensionLength_ = 0;
};

// The name a host entry has under the 8.3 rules; empty when it has none.
std::string ShortName(std::string_view hostName) {
  ComponentBuilder builder;
  for (char c : hostName) {
    if (IsForbiddenInName(c) || IsSeparator(c) || !builder.Add(ToUpper(c))) return {};
  }
  if (builder.text() == "." || builder.text() == "..") return {};
  return builder.text();
}

// ============================================================================================
// Names: building a full name
// ============================================================================================

// A full name being built: its components, each with the separator written before it, and its
// length with the drive.
struct PathInProgress {
  struct Component {
    char separator;
    std::string text;
  };
  std::vector<Component> components;
  std::size_t length = 2;

  // The component in progress is done: "." and ".." take themselves and more out of the path.
  void Finish(const std::string& text, bool atEnd) {
    if (text == "." || text == "..") {
      length -= 1 + text.size();
      const char separator = components.back().separator;
      components.pop_back();
      if (text == "..") {
        if (components.empty()) RaiseError(ErrorCode::kBadFileName);
        length -= 1 + components.back().text.size();
        components.pop_back();
      }
      // The root stays.
      if (atEnd && components.empty()) {
        components.push_back({separator, ""});
        ++length;
      }
    } else if (!text.empty() && text.front() == '.') {
      RaiseError(ErrorCode::kBadFileName);
    }
  }

  std::string FullName() const {
    std::string fullName = "C:";
    for (const Component& component : components) {
      fullName += component.separator;
      fullName += component.text;
    }
    return fullName;
  }
};

// The components of a host path from "/", without empty ones.
std::vector<std::string_view> HostComponents(std::string_view path) {
  std::vector<std::string_view> components;
  while (!path.empty()) {
    const std::size_t end = path.find('/');
    if (end != 0) components.push_back(path.substr(0, end));
    path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
  }
  return components;
}

// A folder of the working directory as a full name writes it: its 8.3 form, so that deep
// folders stay within the limit of a full name. Characters that no name may hold and dots that
// would break the form are left out, so that every folder has a written form ("_" for one of
// which nothing is left). The form is never looked up again: a name that starts with the
// working directory is found from the real one.
std::string WrittenForm(std::string_view hostName) {
  ComponentBuilder builder;
  for (char c : hostName) {
    c = ToUpper(c);
    if (IsForbiddenInName(c) || IsSeparator(c)) continue;
    if (c == '.' && builder.text().empty()) continue;
    ComponentBuilder attempt = builder;
    if (attempt.Add(c)) builder = std::move(attempt);
  }
  return builder.text().empty() ? std::string("_") : builder.text();
}

// The process's working directory as the start of a relative name, ready for its first
// component.
PathInProgress WorkingDirectoryPath() {
  platform::WorkingDirectory directory = platform::CurrentDirectory();
  if (directory.error != 0) RaiseError(ErrorCode::kDeviceUnavailable);
  PathInProgress path;
  for (std::string_view folder : HostComponents(directory.path)) {
    path.components.push_back({'\\', WrittenForm(folder)});
  }
  path.components.push_back({'\\', ""});
  for (const PathInProgress::Component& component : path.components) {
    path.length += 1 + component.text.size();
  }
  return path;
}

// ============================================================================================
// Names: finding a full name on the host
// ============================================================================================

std::string JoinHostPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// Whether an entry can be taken without a doubt: it belongs to the running user or to root.
// An entry that cannot be asked counts as a stranger's.
bool OwnedByUs(const std::string& directory, const std::string& name) {
  const platform::EntryOwnerAnswer answer = platform::EntryOwner(JoinHostPath(directory, name));
  return answer.error == 0 && (answer.owner == 0 || answer.owner == platform::RunningUser());
}

// The host entry that a component stands for: exactly that name, else one that matches it
// ignoring case, else one whose 8.3 name it is; among several, the first in byte order. In a
// shared folder anyone can make a twin that matches before ours (VERSES beside verses), so an
// entry of another user is taken only when no entry of ours or root's matches in any way.
const std::string* MatchEntry(std::vector<std::string>& names, const std::string& component,
                              const std::string& directory) {
  std::sort(names.begin(), names.end());
  const std::string upper = ToUpper(component);
  const auto matchesIn = [&](int way, const std::string& name) {
    switch (way) {
      case 0:
        return name == component;
      case 1:
        return ToUpper(name) == upper;
      default:
        return ShortName(name) == upper;
    }
  };
  const std::string* stranger = nullptr;
  for (int way = 0; way < 3; ++way) {
    for (const std::string& name : names) {
      if (!matchesIn(way, name)) continue;
      if (OwnedByUs(directory, name)) return &name;
      if (stranger == nullptr) stranger = &name;
    }
  }
  return stranger;
}

// The host path of a full name (C:\DIR\NAME.EXT). A directory on the way that cannot be found
// raises 76; the last component, when no entry matches, is passed on as written, so that the
// open reports it missing.
std::string HostPath(const std::string& fullName) {
  std::vector<std::string> components;
  std::string current;
  for (char c : std::string_view(fullName).substr(2)) {
    if (IsSeparator(c)) {
      components.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  components.push_back(std::move(current));
  // The first component is the empty one in front of the root's separator. As far as the name
  // follows the working directory as it is written, it is the working directory itself (or one
  // of the folders above it): matching the written forms again could find a sibling of the same
  // short form.
  std::string hostPath = "/";
  std::size_t first = 1;
  const platform::WorkingDirectory working = platform::CurrentDirectory();
  if (working.error == 0) {
    for (std::string_view folder : HostComponents(working.path)) {
      if (first >= components.size() || components[first] != WrittenForm(folder)) break;
      hostPath = JoinHostPath(hostPath, folder);
      ++first;
    }
  }
  for (std::size_t i = first; i < components.size(); ++i) {
    const std::string& component = components[i];
    bool last = i + 1 == components.size();
    if (component.empty()) {
      // A doubled separator means what it means to the host; a final one names a directory.
      if (last) hostPath = JoinHostPath(hostPath, "");
      continue;
    }
    platform::DirectoryListing listing = platform::ListDirectory(hostPath);
    if (listing.error != 0) {
      // A directory that may be searched but not read still finds an exact name.
      if (listing.error == EACCES) {
        hostPath = JoinHostPath(hostPath, component);
        continue;
      }
      RaiseSystemError(listing.error, SystemStep::kDirectory);
    }
    const std::string* match = MatchEntry(listing.names, component, hostPath);
    if (match == nullptr && !last) {
      RaiseSystemError(ENOENT, SystemStep::kDirectory);
    }
    hostPath = JoinHostPath(hostPath, match != nullptr ? *match : component);
  }
  return hostPath;
}

// ============================================================================================
// Channels
// ============================================================================================

FileChannel* FindChannel(std::int16_t channel) {
  if (channel < 0 || channel > 255) return nullptr;
  return channelTable[static_cast<std::size_t>(channel)].get();
}

// The check at the start of every input statement.
FileChannel& CheckChannel(std::int16_t channel) {
  FileChannel* open = channel >= 1 ? FindChannel(channel) : nullptr;
  if (open == nullptr) RaiseError(ErrorCode::kBadFileNameOrNumber);
  return *open;
}

// The next byte of the channel, or kEnd. A failed read leaves the channel as it was.
int NextByte(FileChannel& channel) {
  if (!channel.hasMoreData) return kEnd;
  if (channel.bufferPosition == channel.bufferCount) {
    const std::size_t count =
        channel.source->Read(reinterpret_cast<char*>(channel.buffer.get()), channel.bufferSize);
    if (count == 0) {
      channel.hasMoreData = false;
      return kEnd;
    }
    channel.bytesDelivered += count;
    channel.bufferCount = static_cast<std::uint16_t>(count);
    channel.bufferPosition = 0;
  }
  unsigned char byte = channel.buffer[channel.bufferPosition++];
  if (byte == kEndOfFileByte && !channel.isCharacterDevice) {
    // Nothing after the first Ctrl-Z is ever delivered.
    --channel.bufferPosition;
    channel.hasMoreData = false;
    return kEnd;
  }
  // The terminal hands over a typed line ending in LF where the keyboard ends it with CR.
  if (byte == '\n' && channel.deviceKind == DeviceKind::kKeyboard) return '\r';
  return byte;
}

void UnreadByte(FileChannel& channel) {
  --channel.bufferPosition;
}

// A string holds at most kStringLimit bytes; the rest of an overlong line is read and dropped.
void Store(std::string& text, int byte) {
  if (text.size() < kStringLimit) text += static_cast<char>(byte);
}

// After a CR: on a file or a pipe a LF right behind it belongs to the line end.
void FinishLine(FileChannel& channel) {
  if (channel.deviceKind != DeviceKind::kDiskFile && channel.deviceKind != DeviceKind::kPipe) {
    return;
  }
  int byte = NextByte(channel);
  if (byte != kEnd && byte != '\n') UnreadByte(channel);
}

// After a numeric field ended by a blank: further blanks, then one comma or the line end.
void FinishDelimitedField(FileChannel& channel) {
  int byte;
  do {
    byte = NextByte(channel);
  } while (byte == ' ');
  if (byte == kEnd || byte == ',') return;
  if (byte == '\r') {
    FinishLine(channel);
    return;
  }
  UnreadByte(channel);
}

// One line, or one numeric field, of the channel, into `text`, one byte at a time. This is the
// reading as the rules are written; the runs of lines below must agree with it.
void ReadField(FileChannel& channel, FieldMode mode, std::string& text) {
  const bool numeric = mode == FieldMode::kNumeric;
  int byte = NextByte(channel);
  if (byte == kEnd) RaiseError(ErrorCode::kInputPastEndOfFile);
  while (numeric && byte == ' ') {
    byte = NextByte(channel);
    if (byte == kEnd) RaiseError(ErrorCode::kInputPastEndOfFile);
  }
  text.clear();
  for (;;) {
    if (byte == '\r') {
      FinishLine(channel);
      return;
    }
    if (byte == '\n') {
      // A line feed alone does not end a line, nor does a CR right behind line feeds.
      do {
        Store(text, byte);
        byte = NextByte(channel);
      } while (byte == '\n');
      if (byte == '\r') {
        if (!numeric) Store(text, byte);
        byte = NextByte(channel);
      }
      if (byte == kEnd) return;
      continue;
    }
    if (numeric && byte == ',') return;
    if (numeric && byte == ' ') {
      FinishDelimitedField(channel);
      return;
    }
    if (byte != 0) Store(text, byte);
    byte = NextByte(channel);
    if (byte == kEnd) return;
  }
}

// ============================================================================================
// Lines in runs: the same rules, taking the bytes between line ends straight from the buffer
// ============================================================================================

// The buffer is allocated this much longer than a block, so that the scan may load 32 bytes at
// any place before the block's end; what it sees beyond the end is never used.
constexpr std::size_t kScanSlack = 32;

void AllocateBuffer(FileChannel& channel) {
  channel.buffer = std::make_unique<unsigned char[]>(channel.bufferSize + kScanSlack);
}

bool NeedsAttention(unsigned char byte) {
  return byte == '\r' || byte == '\n' || byte == 0x00 || byte == kEndOfFileByte;
}

// Among the bytes of a scanned block whose bits `marked` holds (each at or below 0x1A), the
// first that a line has to look at; `end` when the block runs past it first; null for none.
inline const unsigned char* FirstMarked(const unsigned char* block, unsigned marked,
                                        const unsigned char* end) {
  for (; marked != 0; marked &= marked - 1) {
    const unsigned char* at = block + __builtin_ctz(marked);
    if (at >= end) return end;
    if (NeedsAttention(*at)) return at;
  }
  return nullptr;
}

// The first byte from `from` on that a line has to look at (CR, LF, NUL, Ctrl-Z), or `end`.
// Verse text is mostly long runs of letters, so it is scanned many bytes at a time for any byte
// at or below 0x1A, where all that matters lies; the few such bytes are then looked at one by
// one.
#ifdef PELLIX_SCAN_AVX2
[[gnu::target("avx2")]] const unsigned char* FindAttentionWide(const unsigned char* from,
                                                               const unsigned char* end) {
  const __m256i highest = _mm256_set1_epi8(kEndOfFileByte);
  for (const unsigned char* block = from; block < end; block += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    // A byte at or below 0x1A is its own minimum with 0x1A.
    auto low = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(bytes, highest), bytes)));
    if (const unsigned char* found = FirstMarked(block, low, end)) return found;
  }
  return end;
}

bool HasWideScan() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}
const bool hasWideScan = HasWideScan();
#endif

inline const unsigned char* FindAttention(const unsigned char* from, const unsigned char* end) {
#ifdef PELLIX_SCAN_AVX2
  if (hasWideScan) return FindAttentionWide(from, end);
#endif
#if defined(__SSE2__) || defined(PELLIX_SCAN_AVX2)
  const __m128i highest = _mm_set1_epi8(kEndOfFileByte);
  for (const unsigned char* block = from; block < end; block += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    auto low = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, highest), bytes)));
    if (const unsigned char* found = FirstMarked(block, low, end)) return found;
  }
  return end;
#else
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const unsigned char* at = from;
  while (at < end) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    // Zero when no byte of the word is below 0x1B.
    if (((word - kOnes * 0x1B) & ~word & kHighBits) == 0) {
      at += 8;
      continue;
    }
    for (const unsigned char* stop = std::min(at + 8, end); at < stop; ++at) {
      if (NeedsAttention(*at)) return at;
    }
  }
  return end;
#endif
}

// Lines of disk files and pipes are taken in runs. Other devices (the keyboard, serial lines)
// deliver a byte at a time and end a line at the CR alone, so they read byte by byte.
bool ReadsInRuns(const FileChannel& channel) {
  return !channel.isCharacterDevice &&
         (channel.deviceKind == DeviceKind::kDiskFile || channel.deviceKind == DeviceKind::kPipe);
}

// The usual line lies whole in the buffer, and so does the byte after its CR, with nothing in
// between that needs attention: then the CR is returned, else null. Nothing is taken yet.
// A channel whose data has ended never has such a line: the end was met either with the buffer
// used up or at a Ctrl-Z that stays at the buffer's position.
[[gnu::always_inline]] inline const unsigned char* FindWholeLine(const FileChannel& channel) {
  const unsigned char* start = channel.buffer.get() + channel.bufferPosition;
  const unsigned char* end = channel.buffer.get() + channel.bufferCount;
  const unsigned char* lineEnd = FindAttention(start, end);
  return end - lineEnd >= 2 && *lineEnd == '\r' ? lineEnd : nullptr;
}

// Takes the whole line up to `lineEnd`, its CR, as the bytes one at a time would take it: the LF
// behind the CR belongs to the line end, and a Ctrl-Z there ends the data.
[[gnu::always_inline]] inline void TakeWholeLine(FileChannel& channel,
                                                 const unsigned char* lineEnd) {
  const unsigned char behind = lineEnd[1];
  if (behind == kEndOfFileByte) channel.hasMoreData = false;
  channel.bufferPosition =
      static_cast<std::uint16_t>(lineEnd + (behind == '\n' ? 2 : 1) - channel.buffer.get());
}

// Where the bytes of a line go: all of them into a string (up to the string limit), or only
// the first of them.
class LineText {
 public:
  explicit LineText(std::string& text) : text_(text) { text_.clear(); }
  void Take(const unsigned char* bytes, std::size_t count) {
    const std::size_t room = kStringLimit - std::min(text_.size(), kStringLimit);
    text_.append(reinterpret_cast<const char*>(bytes), std::min(count, room));
  }
  void Take(unsigned char byte) { Store(text_, byte); }

 private:
  std::string& text_;
};

class FirstByte {
 public:
  void Take(const unsigned char* bytes, std::size_t count) {
    if (count != 0) Take(bytes[0]);
  }
  void Take(unsigned char byte) {
    if (start_.empty) start_ = {false, static_cast<char>(byte)};
  }
  LineStart start() const { return start_; }

 private:
  LineStart start_;
};

// One line of a channel that reads in runs, in any case FindWholeLine leaves: the rules of
// ReadField in line mode, byte by byte where a byte needs attention, the runs between such
// bytes handed over whole.
template <class Sink>
void PassLine(FileChannel& channel, Sink& sink) {
  int byte = NextByte(channel);
  if (byte == kEnd) RaiseError(ErrorCode::kInputPastEndOfFile);
  for (;;) {
    if (byte == '\r') {
      FinishLine(channel);
      return;
    }
    if (byte == '\n') {
      do {
        sink.Take(static_cast<unsigned char>(byte));
        byte = NextByte(channel);
      } while (byte == '\n');
      if (byte == '\r') {
        sink.Take(static_cast<unsigned char>(byte));
        byte = NextByte(channel);
      }
      if (byte == kEnd) return;
      continue;
    }
    if (byte != 0) sink.Take(static_cast<unsigned char>(byte));
    const unsigned char* run = channel.buffer.get() + channel.bufferPosition;
    const unsigned char* runEnd = FindAttention(run, channel.buffer.get() + channel.bufferCount);
    sink.Take(run, static_cast<std::size_t>(runEnd - run));
    channel.bufferPosition = static_cast<std::uint16_t>(runEnd - channel.buffer.get());
    byte = NextByte(channel);
    if (byte == kEnd) return;
  }
}

// SkipLine for every line that FindWholeLine leaves, kept apart from the usual case.
[[gnu::noinline]] LineStart SkipLineInParts(FileChannel& channel) {
  if (!ReadsInRuns(channel)) {
    std::string line;
    ReadField(channel, FieldMode::kLine, line);
    if (line.empty()) return {};
    return {false, line.front()};
  }
  FirstByte first;
  PassLine(channel, first);
  return first.start();
}

// A line that does not lie whole in the buffer is gathered here, so that the statement's target
// changes only when the line has been read without a run-time error.
std::string lineInProgress;

// ============================================================================================
// Opening
// ============================================================================================

std::optional<std::string_view> DeviceName(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kDevices = {
      "KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() < 5 || name[4] != ':') return std::nullopt;
  std::string upper = ToUpper(name.substr(0, 4));
  for (std::string_view device : kDevices) {
    if (upper == device) return device;
  }
  return std::nullopt;
}

std::vector<std::string> ProgramArguments(std::string_view commandLine) {
  std::vector<std::string> arguments;
  std::string current;
  for (char c : commandLine) {
    if (c == ' ' || c == '\t') {
      if (!current.empty()) arguments.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) arguments.push_back(std::move(current));
  return arguments;
}

// Opens a device that can be read: the keyboard, a serial port, or a program's output.
platform::OpenedInput OpenNamedDevice(std::string_view device, std::string_view name,
                                      DeviceKind& kind) {
  if (device == "KYBD") {
    kind = DeviceKind::kKeyboard;
    platform::OpenedInput input = platform::OpenDevice("/dev/tty");
    if (input.error != 0) RaiseSystemError(input.error, SystemStep::kOpenDevice);
    return input;
  }
  if (device == "COM1" || device == "COM2") {
    // Whatever follows the colon (the port's settings) is left to the line as it is set up.
    kind = DeviceKind::kSerialPort;
    platform::OpenedInput input =
        platform::OpenDevice(device == "COM1" ? "/dev/ttyS0" : "/dev/ttyS1");
    if (input.error != 0) RaiseSystemError(input.error, SystemStep::kOpenDevice);
    return input;
  }
  if (device == "PIPE") {
    kind = DeviceKind::kPipe;
    std::vector<std::string> arguments = ProgramArguments(name.substr(5));
    if (arguments.empty()) RaiseError(ErrorCode::kBadFileName);
    platform::OpenedInput input = platform::StartProgram(arguments);
    if (input.error != 0) RaiseSystemError(input.error, SystemStep::kOpen);
    return input;
  }
  // The screen, the console and the printers give nothing to read.
  RaiseError(ErrorCode::kBadFileMode);
}

// The mode letter of an open: true for input; false for output, random, append and binary,
// which this run-time lacks.
bool IsInputMode(std::string_view modeText) {
  if (modeText.empty()) RaiseError(ErrorCode::kBadFileMode);
  switch (ToUpper(modeText.front())) {
    case 'I':
      return true;
    case 'O':
    case 'R':
    case 'A':
    case 'B':
      return false;
    default:
      RaiseError(ErrorCode::kBadFileMode);
  }
}

// The full name of a file to open; a wildcard in its last component is no name.
std::string FullFileName(std::string_view name) {
  std::string fullName = NormalizeFileName(name);
  const std::size_t lastSeparator = fullName.find_last_of("\\/");
  if (fullName.find_first_of("*?", lastSeparator) != std::string::npos) {
    RaiseError(ErrorCode::kBadFileName);
  }
  return fullName;
}

// Opens the device or the file on the host and gives it a buffer: a record's length, or one
// byte for a character device so that nothing is read ahead.
std::unique_ptr<FileChannel> OpenChannel(std::optional<std::string_view> device,
                                         std::string_view name, const std::string& fullName,
                                         std::int16_t recordLength) {
  auto opened = std::make_unique<FileChannel>();
  platform::OpenedInput handle;
  if (device) {
    handle = OpenNamedDevice(*device, name, opened->deviceKind);
  } else {
    handle = platform::OpenFile(HostPath(fullName));
    if (handle.error != 0) RaiseSystemError(handle.error, SystemStep::kOpen);
  }
  opened->source = std::make_unique<DescriptorSource>(handle);
  opened->bufferSize =
      recordLength == -1 ? kDefaultBufferSize : static_cast<std::uint16_t>(recordLength);
  if (handle.type == platform::FileType::kCharacterDevice) {
    opened->isCharacterDevice = true;
    opened->bufferSize = 1;
  }
  AllocateBuffer(*opened);
  return opened;
}

}  // namespace

// ============================================================================================
// Operations
// ============================================================================================

namespace {

// A whole file reached by its host path can also be refused, lack room or lack memory, and the
// author is told so rather than of a failed access.
ErrorCode ErrorForWholeFile(int error) {
  switch (error) {
    case ENOENT:
      return ErrorCode::kFileNotFound;
    case ENOTDIR:
      return ErrorCode::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return ErrorCode::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorCode::kDiskFull;
    case ENOMEM:
      return ErrorCode::kOutOfMemory;
    default:
      return ErrorCode::kPathFileAccessError;
  }
}

}  // namespace

ErrorCode ErrorForSystemAnswer(int error, SystemStep step) {
  switch (error) {
    case ENOMEM:
      // The host had no memory for the call.
      return ErrorCode::kOutOfMemory;
    case EMFILE:
    case ENFILE:
      return ErrorCode::kTooManyFiles;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      // Another process holds the file locked or busy.
      if (step == SystemStep::kReadDevice) return ErrorCode::kDeviceIoError;
      if (step == SystemStep::kOpenDevice) return ErrorCode::kDeviceUnavailable;
      return ErrorCode::kPermissionDenied;
    default:
      break;
  }
  switch (step) {
    case SystemStep::kOpen:
      if (error == ENOENT) return ErrorCode::kFileNotFound;
      if (error == ENOTDIR) return ErrorCode::kPathNotFound;
      return ErrorCode::kPathFileAccessError;
    case SystemStep::kDirectory:
      if (error == ENOENT || error == ENOTDIR) return ErrorCode::kPathNotFound;
      return ErrorCode::kPathFileAccessError;
    case SystemStep::kOpenDevice:
      // A device that cannot be had at once (absent, busy, without its hardware) is not
      // waited for.
      if (error == EACCES || error == EPERM || error == ELOOP) {
        return ErrorCode::kPathFileAccessError;
      }
      return ErrorCode::kDeviceUnavailable;
    case SystemStep::kReadFile:
      return ErrorCode::kPathFileAccessError;
    case SystemStep::kReadDevice:
      return ErrorCode::kDeviceIoError;
    case SystemStep::kWholeFile:
      return ErrorForWholeFile(error);
  }
  return ErrorCode::kPathFileAccessError;
}

std::string NormalizeFileName(std::string_view name) {
  char drive = 'C';
  if (name.size() >= 2 && name[1] == ':') {
    drive = ToUpper(name[0]);
    name.remove_prefix(2);
  }
  // Drive C: is the host's root and the only drive there is.
  if (drive != 'C') RaiseError(ErrorCode::kDeviceUnavailable);

  PathInProgress path;
  if (name.empty() || !IsSeparator(name.front())) path = WorkingDirectoryPath();
  ComponentBuilder builder;
  for (char c : name) {
    c = ToUpper(c);
    if (IsForbiddenInName(c)) RaiseError(ErrorCode::kBadFileName);
    if (IsSeparator(c)) {
      if (!path.components.empty()) path.Finish(builder.text(), false);
      builder = ComponentBuilder{};
      path.components.push_back({c, ""});
      ++path.length;
    } else {
      if (!builder.Add(c)) RaiseError(ErrorCode::kBadFileName);
      path.length += builder.text().size() - path.components.back().text.size();
      path.components.back().text = builder.text();
    }
    if (path.length > kPathLimit) RaiseError(ErrorCode::kBadFileName);
  }
  path.Finish(builder.text(), true);
  return path.FullName();
}

std::string HostPathOf(std::string_view name) {
  if (name.empty()) RaiseError(ErrorCode::kBadFileNameOrNumber);
  if (DeviceName(name)) RaiseError(ErrorCode::kBadFileName);
  return HostPath(FullFileName(name));
}

void OpenInput(std::string_view modeText, std::int16_t channel, std::string_view name,
               std::int16_t recordLength) {
  if (channel < 0 || channel > 255) RaiseError(ErrorCode::kBadFileNameOrNumber);
  const bool forInput = IsInputMode(modeText);
  if (name.empty()) RaiseError(ErrorCode::kBadFileNameOrNumber);
  const std::optional<std::string_view> device = DeviceName(name);
  const std::string fullName = device ? std::string() : FullFileName(name);
  if (channel == 0) RaiseError(ErrorCode::kBadFileNameOrNumber);
  if (channelTable[static_cast<std::size_t>(channel)] != nullptr) {
    RaiseError(ErrorCode::kFileAlreadyOpen);
  }
  if (recordLength != -1 && recordLength <= 0) RaiseError(ErrorCode::kIllegalFunctionCall);
  if (device) {
    const ModuleInfo* module = ActiveModule();
    if (module != nullptr && module->devicesRemoved) RaiseError(ErrorCode::kFeatureRemoved);
  }
  // Writing, random and binary access are not part of this run-time.
  if (!forInput) RaiseError(ErrorCode::kFeatureUnavailable);
  channelTable[static_cast<std::size_t>(channel)] =
      OpenChannel(device, name, fullName, recordLength);
}

void OpenInputFromSource(std::int16_t channel, std::unique_ptr<ByteSource> source) {
  if (channel <= 0 || channel > 255) RaiseError(ErrorCode::kBadFileNameOrNumber);
  if (channelTable[static_cast<std::size_t>(channel)] != nullptr) {
    RaiseError(ErrorCode::kFileAlreadyOpen);
  }
  auto opened = std::make_unique<FileChannel>();
  opened->source = std::move(source);
  AllocateBuffer(*opened);
  channelTable[static_cast<std::size_t>(channel)] = std::move(opened);
}

void OpenInputFromMemory(std::int16_t channel, std::string_view bytes) {
  OpenInputFromSource(channel, std::make_unique<MemorySource>(bytes));
}

std::uint64_t InputPosition(std::int16_t channel) {
  const FileChannel& open = CheckChannel(channel);
  // The bytes still waiting in the buffer have been handed over but not yet taken.
  return open.bytesDelivered - (open.bufferCount - open.bufferPosition);
}

std::optional<std::string> FindFolderEntry(const std::string& hostFolder, std::string_view name) {
  platform::DirectoryListing listing = platform::ListDirectory(hostFolder);
  if (listing.error != 0) RaiseSystemError(listing.error, SystemStep::kDirectory);
  const std::string* match = MatchEntry(listing.names, std::string(name), hostFolder);
  if (match == nullptr) return std::nullopt;
  return *match;
}

std::string ReadLine(std::int16_t channel) {
  FileChannel& open = CheckChannel(channel);
  std::string line;
  if (!ReadsInRuns(open)) {
    ReadField(open, FieldMode::kLine, line);
  } else if (const unsigned char* lineEnd = FindWholeLine(open)) {
    const unsigned char* start = open.buffer.get() + open.bufferPosition;
    line.assign(reinterpret_cast<const char*>(start), static_cast<std::size_t>(lineEnd - start));
    TakeWholeLine(open, lineEnd);
  } else {
    LineText text(line);
    PassLine(open, text);
  }
  return line;
}

void ReadLine(std::int16_t channel, std::string& line) {
  FileChannel& open = CheckChannel(channel);
  if (!ReadsInRuns(open)) {
    ReadField(open, FieldMode::kLine, lineInProgress);
  } else if (const unsigned char* lineEnd = FindWholeLine(open)) {
    // Nothing can fail any more: the line goes straight into the storage `line` already has.
    const unsigned char* start = open.buffer.get() + open.bufferPosition;
    line.assign(reinterpret_cast<const char*>(start), static_cast<std::size_t>(lineEnd - start));
    TakeWholeLine(open, lineEnd);
    return;
  } else {
    LineText text(lineInProgress);
    PassLine(open, text);
  }
  line.assign(lineInProgress);
}

LineStart SkipLine(std::int16_t channel) {
  FileChannel& open = CheckChannel(channel);
  if (ReadsInRuns(open)) {
    if (const unsigned char* lineEnd = FindWholeLine(open)) {
      const unsigned char* start = open.buffer.get() + open.bufferPosition;
      TakeWholeLine(open, lineEnd);
      if (lineEnd == start) return {};
      return {false, static_cast<char>(*start)};
    }
  }
  return SkipLineInParts(open);
}

std::string ReadLineByteByByte(std::int16_t channel) {
  std::string line;
  ReadField(CheckChannel(channel), FieldMode::kLine, line);
  return line;
}

std::string ReadNumericField(std::int16_t channel) {
  std::string field;
  ReadField(CheckChannel(channel), FieldMode::kNumeric, field);
  return field;
}

std::int16_t AtEndOfFile(std::int16_t channel) {
  if (channel == 0) {
    if (errorState.inputRedirected) return 0;
    RaiseError(ErrorCode::kBadFileNameOrNumber);
  }
  FileChannel* open = FindChannel(channel);
  if (open == nullptr) RaiseError(ErrorCode::kBadFileNameOrNumber);
  if (!open->hasMoreData) return -1;
  if (open->bufferPosition < open->bufferCount) {
    // The byte is in the buffer: what NextByte and UnreadByte would make of it, in one look.
    if (open->buffer[open->bufferPosition] != kEndOfFileByte || open->isCharacterDevice) return 0;
    open->hasMoreData = false;
    return -1;
  }
  if (NextByte(*open) == kEnd) return -1;
  UnreadByte(*open);
  return 0;
}

void CloseAll() {
  for (auto& channel : channelTable) channel.reset();
}

}  // namespace pellix
