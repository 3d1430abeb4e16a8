// The run-time's input channels and the byte rules of reading: where a channel's bytes come
// from, its buffer, the byte that ends a file's data, the line end after a CR, the numbered
// table of open channels. Lines and fields are read on top of this by line_rules.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/files.h"
#include "runtime/byte_source.h"
#include "runtime/line_scan.h"

namespace pellix {

inline constexpr int kEnd = -1;
inline constexpr std::uint16_t kDefaultBufferSize = 512;

enum class DeviceKind { kDiskFile, kKeyboard, kSerialPort, kPipe };

// An open channel. Only input channels are ever opened. The buffer holds `bufferSize` bytes and
// the scan's slack behind them, whichever way the channel was opened.
struct InputChannel {
  InputChannel(std::unique_ptr<ByteSource> source, DeviceKind kind, bool characterDevice,
               std::uint16_t size);

  const std::unique_ptr<ByteSource> source;
  const DeviceKind deviceKind;
  const bool isCharacterDevice;
  const std::uint16_t bufferSize;
  std::uint16_t bufferCount = 0;
  std::uint16_t bufferPosition = 0;
  bool hasMoreData = true;
  // Bytes the source has handed over so far; those still in the buffer are not taken yet.
  std::uint64_t bytesDelivered = 0;
  const std::unique_ptr<unsigned char[]> buffer;

  const unsigned char* Here() const { return buffer.get() + bufferPosition; }
  const unsigned char* BufferEnd() const { return buffer.get() + bufferCount; }
  // Lines of disk files and pipes are taken in runs. Other devices (the keyboard, serial
  // lines) deliver a byte at a time and end a line at the CR alone, so they read byte by byte.
  bool ReadsInRuns() const {
    return !isCharacterDevice &&
           (deviceKind == DeviceKind::kDiskFile || deviceKind == DeviceKind::kPipe);
  }
};

// A source over a descriptor the channel owns from now on: closed, and a started program
// reaped, when the source goes, also when opening fails after it was made.
std::unique_ptr<ByteSource> DescriptorSource(platform::OpenedInput handle);

// The channel of a number, or null when it is not open (or out of range).
InputChannel* FindChannel(std::int16_t channel);
// The check at the start of every input statement: 52 unless the channel is open.
InputChannel& CheckChannel(std::int16_t channel);
bool ChannelInUse(std::int16_t channel);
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
std::int16_t ChannelAtEnd(InputChannel& channel);

}  // namespace pellix
