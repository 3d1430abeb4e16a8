// The run-time's input channels and the byte rules of reading: where a channel's bytes come
// from, its buffer, the byte that ends a file's data, the line end after a CR, the numbered
// table of open channels. Lines and fields are read on top of this by line_rules.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "platform/files.h"
#include "runtime/byte_source.h"
#include "runtime/frame.h"
#include "runtime/line_scan.h"

namespace pellix {

inline constexpr int kEnd = -1;
inline constexpr std::uint16_t kDefaultBufferSize = 512;

enum class DeviceKind { kDiskFile, kKeyboard, kSerialPort, kPipe };

// A channel's buffer, aligned so that a block of the usual size never straddles two pages:
// a system read into a straddling block copies into two pages and costs measurably more.
struct BufferRelease {
  std::align_val_t alignment;
  void operator()(unsigned char* buffer) const { ::operator delete[](buffer, alignment); }
};
using ChannelBuffer = std::unique_ptr<unsigned char[], BufferRelease>;
// The bytes of a block and the scan's slack behind them, zeroed.
ChannelBuffer AllocateChannelBuffer(std::size_t size);

// An open channel. Only input channels are ever opened. The buffer holds `bufferSize` bytes and
// the scan's slack behind them, whichever way the channel was opened.
struct InputChannel {
  InputChannel(std::unique_ptr<ByteSource> source, DeviceKind kind, bool characterDevice,
               std::uint16_t size);

  const std::unique_ptr<ByteSource> source;
  const DeviceKind deviceKind;
  const bool isCharacterDevice;
  const std::uint16_t bufferSize;
  // Lines of disk files and pipes are taken in runs. Other devices (the keyboard, serial
  // lines) deliver a byte at a time and end a line at the CR alone, so they read byte by byte.
  const bool readsInRuns;
  std::uint16_t bufferCount = 0;
  std::uint16_t bufferPosition = 0;
  bool hasMoreData = true;
  // Bytes the source has handed over so far; those still in the buffer are not taken yet.
  std::uint64_t bytesDelivered = 0;
  const ChannelBuffer buffer;
  // Of a channel read in runs: the bytes of the buffer a line has to look at, marked as each
  // block comes in.
  const std::unique_ptr<std::uint64_t[]> marks;

  const unsigned char* Here() const { return buffer.get() + bufferPosition; }
  // The first byte from the buffer's position on that a line has to look at, or the end of the
  // bytes in the buffer.
  std::uint16_t NextMarked() const {
    return static_cast<std::uint16_t>(pellix::NextMarked(marks.get(), bufferPosition));
  }
};

// A source over a descriptor the channel owns from now on: closed, and a started program
// reaped, when the source goes, also when opening fails after it was made. With a time limit,
// a read that gets no byte within it raises 24 (Device timeout).
std::unique_ptr<ByteSource> DescriptorSource(platform::OpenedInput handle, int timeLimitMs = 0);

// A serial line that sends nothing is not waited for longer than this.
inline constexpr int kSerialLineTimeLimitMs = 10'000;

// The open channels by number; 0 is never opened. Reached through the functions below.
extern std::array<std::unique_ptr<InputChannel>, 256> channelTable;

// The channel of a number, or null when it is not open (or out of range).
inline InputChannel* FindChannel(std::int16_t channel) {
  if (channel < 0 || channel > 255) return nullptr;
  return channelTable[static_cast<std::size_t>(channel)].get();
}
// The check at the start of every input statement: 52 unless the channel is open.
inline InputChannel& CheckChannel(std::int16_t channel) {
  InputChannel* open = channel >= 1 ? FindChannel(channel) : nullptr;
  if (open == nullptr) RaiseError(ErrorCode::kBadFileNameOrNumber);
  return *open;
}
inline bool ChannelInUse(std::int16_t channel) {
  return FindChannel(channel) != nullptr;
}
void InstallChannel(std::int16_t channel, std::unique_ptr<InputChannel> open);
void CloseAllChannels();

// The next byte of the channel, or kEnd. A failed read leaves the channel as it was.
int NextByte(InputChannel& channel);
inline void UnreadByte(InputChannel& channel) {
  --channel.bufferPosition;
}
// After a CR: on a file or a pipe a LF right behind it belongs to the line end.
void FinishLine(InputChannel& channel);
// After a numeric field ended by a blank: further blanks, then one comma or the line end.
void FinishDelimitedField(InputChannel& channel);
// The end-of-file test: -1 at the end of the channel's data, else 0.
std::int16_t ChannelAtEndAfterRead(InputChannel& channel);
inline std::int16_t ChannelAtEnd(InputChannel& channel) {
  if (!channel.hasMoreData) return -1;
  if (channel.bufferPosition == channel.bufferCount) return ChannelAtEndAfterRead(channel);
  // The byte is in the buffer: what NextByte and UnreadByte would make of it, in one look.
  const unsigned char byte = channel.buffer[channel.bufferPosition];
  if (byte != kEndOfFileByte || channel.isCharacterDevice) return 0;
  channel.hasMoreData = false;
  return -1;
}

}  // namespace pellix
