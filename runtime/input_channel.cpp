// Channels, their sources and the byte rules: one system read per block, a LF alone does not
// end a line, Ctrl-Z ends a file's data.
#include "runtime/input_channel.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#include "runtime/frame.h"
#include "runtime/system_answer.h"

namespace pellix {
namespace {

// A file, a device or a started program, read through its descriptor.
class DescriptorBytes final : public ByteSource {
 public:
  DescriptorBytes(platform::OpenedInput handle, int timeLimitMs)
      : handle_(handle),
        timeLimitMs_(timeLimitMs),
        readStep_(handle.type == platform::FileType::kCharacterDevice ? SystemStep::kReadDevice
                                                                      : SystemStep::kReadFile) {}
  ~DescriptorBytes() override { platform::Close(handle_); }
  DescriptorBytes(const DescriptorBytes&) = delete;
  DescriptorBytes& operator=(const DescriptorBytes&) = delete;

  std::size_t Read(char* into, std::size_t room) override {
    auto* bytes = reinterpret_cast<unsigned char*>(into);
    const platform::ReadAnswer answer =
        timeLimitMs_ > 0 ? platform::ReadWithin(handle_.descriptor, bytes, room, timeLimitMs_)
                         : platform::Read(handle_.descriptor, bytes, room);
    if (answer.timedOut) RaiseError(ErrorCode::kDeviceTimeout);
    if (answer.error != 0) RaiseSystemError(answer.error, readStep_);
    return answer.count;
  }

 private:
  platform::OpenedInput handle_;
  int timeLimitMs_;
  SystemStep readStep_;
};

// Bytes in memory that the caller keeps alive.
class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::string_view bytes) : rest_(bytes) {}
  std::size_t Read(char* into, std::size_t room) override {
    const std::size_t count = std::min(room, rest_.size());
    std::memcpy(into, rest_.data(), count);
    rest_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view rest_;
};

}  // namespace

InputChannel::InputChannel(std::unique_ptr<ByteSource> source, DeviceKind kind,
                           bool characterDevice, std::uint16_t size)
    : source(std::move(source)),
      deviceKind(kind),
      isCharacterDevice(characterDevice),
      bufferSize(size),
      readsInRuns(!characterDevice && (kind == DeviceKind::kDiskFile || kind == DeviceKind::kPipe)),
      buffer(AllocateChannelBuffer(size + kScanSlack)),
      marks(readsInRuns ? std::make_unique<std::uint64_t[]>(MarkWords(size)) : nullptr) {
  // The buffer holds no block yet: its end is at its start.
  if (marks) marks[0] = 1;
}

ChannelBuffer AllocateChannelBuffer(std::size_t size) {
  const std::align_val_t alignment{std::min<std::size_t>(std::bit_ceil(size), 4096)};
  ChannelBuffer buffer(static_cast<unsigned char*>(::operator new[](size, alignment)),
                       BufferRelease{alignment});
  std::memset(buffer.get(), 0, size);
  return buffer;
}

std::unique_ptr<ByteSource> DescriptorSource(platform::OpenedInput handle, int timeLimitMs) {
  try {
    return std::make_unique<DescriptorBytes>(handle, timeLimitMs);
  } catch (...) {
    platform::Close(handle);
    throw;
  }
}

// ============================================================================================
// The table
// ============================================================================================

std::array<std::unique_ptr<InputChannel>, 256> channelTable;

void InstallChannel(std::int16_t channel, std::unique_ptr<InputChannel> open) {
  channelTable[static_cast<std::size_t>(channel)] = std::move(open);
}

void CloseAllChannels() {
  for (auto& channel : channelTable) channel.reset();
}

void OpenInputFromSource(std::int16_t channel, std::unique_ptr<ByteSource> source) {
  if (channel <= 0 || channel > 255) RaiseError(ErrorCode::kBadFileNameOrNumber);
  if (ChannelInUse(channel)) RaiseError(ErrorCode::kFileAlreadyOpen);
  InstallChannel(channel, std::make_unique<InputChannel>(std::move(source), DeviceKind::kDiskFile,
                                                         false, kDefaultBufferSize));
}

void OpenInputFromMemory(std::int16_t channel, std::string_view bytes) {
  OpenInputFromSource(channel, std::make_unique<MemoryBytes>(bytes));
}

std::uint64_t InputPosition(std::int16_t channel) {
  const InputChannel& open = CheckChannel(channel);
  return open.bytesDelivered - (open.bufferCount - open.bufferPosition);
}

// ============================================================================================
// The byte rules
// ============================================================================================

namespace {

// The next block into the buffer, once a block is used up; false at the end of the source. Kept
// out of NextByte, which takes every other byte from the buffer at the cost of a few compares.
[[gnu::noinline]] bool FillBuffer(InputChannel& channel) {
  const std::size_t count =
      channel.source->Read(reinterpret_cast<char*>(channel.buffer.get()), channel.bufferSize);
  if (count == 0) {
    channel.hasMoreData = false;
    return false;
  }
  channel.bytesDelivered += count;
  channel.bufferCount = static_cast<std::uint16_t>(count);
  channel.bufferPosition = 0;
  if (channel.readsInRuns) markAttention(channel.buffer.get(), count, channel.marks.get());
  return true;
}

}  // namespace

int NextByte(InputChannel& channel) {
  if (!channel.hasMoreData) return kEnd;
  if (channel.bufferPosition == channel.bufferCount && !FillBuffer(channel)) return kEnd;
  const unsigned char byte = channel.buffer[channel.bufferPosition++];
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

void FinishLine(InputChannel& channel) {
  if (channel.deviceKind != DeviceKind::kDiskFile && channel.deviceKind != DeviceKind::kPipe) {
    return;
  }
  const int byte = NextByte(channel);
  if (byte != kEnd && byte != '\n') UnreadByte(channel);
}

void FinishDelimitedField(InputChannel& channel) {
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

std::int16_t ChannelAtEndAfterRead(InputChannel& channel) {
  if (NextByte(channel) == kEnd) return -1;
  UnreadByte(channel);
  return 0;
}

}  // namespace pellix
