// The reading rules of text files, as a second computation over the file's bytes in memory:
// no buffer, no look-ahead to give back, only an index into the bytes. The fuzz targets compare
// the channel's lines, fields and end-of-file answers with it.
//
// Ctrl-Z ends the data; a CR ends a line and takes one LF behind it; LFs are part of the line,
// and so is (in line mode) a CR right behind them; NUL bytes are dropped; a line keeps its
// first 32767 bytes. Numeric fields skip leading blanks and end at a comma or at a blank, after
// which further blanks and then one comma or one line end are taken.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pellix::fuzz {

class ReferenceReader {
 public:
  explicit ReferenceReader(std::string_view bytes) : data_(bytes.substr(0, bytes.find('\x1A'))) {}

  bool AtEnd() const { return position_ >= data_.size(); }

  // The next line (numeric = false) or numeric field; none when the read finds no byte, which
  // is "Input past end of file".
  std::optional<std::string> Read(bool numeric) {
    std::size_t p = position_;
    if (numeric) {
      while (At(p) == ' ') ++p;
    }
    if (At(p) < 0) {
      position_ = data_.size();
      return std::nullopt;
    }
    std::string text;
    for (;;) {
      const int c = At(p);
      if (c < 0) break;
      if (c == '\r') {
        p += At(p + 1) == '\n' ? 2 : 1;
        break;
      }
      if (c == '\n') {
        while (At(p) == '\n') {
          text += '\n';
          ++p;
        }
        if (At(p) == '\r') {
          if (!numeric) text += '\r';
          ++p;
        }
        continue;
      }
      if (numeric && c == ',') {
        ++p;
        break;
      }
      if (numeric && c == ' ') {
        ++p;
        while (At(p) == ' ') ++p;
        if (At(p) == ',') {
          ++p;
        } else if (At(p) == '\r') {
          p += At(p + 1) == '\n' ? 2 : 1;
        }
        break;
      }
      if (c != 0) text += static_cast<char>(c);
      ++p;
    }
    position_ = p;
    if (text.size() > kLimit) text.resize(kLimit);
    return text;
  }

 private:
  static constexpr std::size_t kLimit = 32767;

  int At(std::size_t i) const {
    return i < data_.size() ? static_cast<unsigned char>(data_[i]) : -1;
  }

  std::string_view data_;
  std::size_t position_ = 0;
};

}  // namespace pellix::fuzz
