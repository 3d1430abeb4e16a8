// Input channels over bytes that do not come from a name: a program that has a file's bytes
// already (or draws them from somewhere of its own) has them read by the rules a disk file is
// read by, and asks how far the statements have taken them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace pellix {

// The byte that ends a file's data: nothing behind the first one is ever read (a keyboard or a
// serial line hands it over as any other byte).
inline constexpr unsigned char kEndOfFileByte = 0x1A;

// Where a channel's bytes come from, a block at a time.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `room` bytes into `into`; 0 at the end. A failure raises a run-time error, and the
  // channel stays as it was.
  virtual std::size_t Read(char* into, std::size_t room) = 0;
};

// Opens the source for input on a channel, read by the rules of a disk file (CR ends a line, a
// LF behind it belongs to the line end, Ctrl-Z ends the data). The channel owns the source.
void OpenInputFromSource(std::int16_t channel, std::unique_ptr<ByteSource> source);

// Opens bytes held in memory for input on a channel, read as a disk file is read. The caller
// keeps the bytes alive, unchanged, while the channel is open.
void OpenInputFromMemory(std::int16_t channel, std::string_view bytes);

// How many bytes of the channel have been taken by the statements so far.
std::uint64_t InputPosition(std::int16_t channel);

}  // namespace pellix
