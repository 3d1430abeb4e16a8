// The width of a text on the console's screen.
#include "runtime/text_width.h"

#include <algorithm>
#include <cstdint>

#include "platform/cells.h"

namespace pellix {
namespace {

// A TAB moves on to the next multiple of this count.
constexpr std::size_t kTabStop = 8;

}  // namespace

// Unlike ScreenWidth, this adds each cell's width as NextCell gives it, with no row breaks or tab
// stops.
std::size_t DrawnCells(std::string_view text) {
  std::size_t cells = 0;
  while (!text.empty()) {
    const platform::CellText cell = platform::NextCell(text);
    cells += static_cast<std::size_t>(cell.width);
    text.remove_prefix(cell.length);
  }
  return cells;
}

std::size_t ScreenWidth(std::string_view text) {
  std::size_t widest = 0;
  std::size_t cells = 0;
  while (!text.empty()) {
    const auto byte = static_cast<std::uint8_t>(text.front());
    // A line end starts a new row, but the widest row so far stays in widest.
    if (byte == kLineFeed || byte == kReturn) {
      cells = 0;
      text.remove_prefix(1);
      continue;
    }
    if (byte == kTab) {
      // From 3 cells this gives 8, and from 8 it gives 16, so a TAB always moves at least one
      // cell.
      cells = (cells / kTabStop + 1) * kTabStop;
    } else if (byte == kBell || byte == kHome || byte == kFormFeed ||
               (byte >= kRight && byte <= kDown)) {
      // Acted on, not shown.
    } else {
      const platform::CellText cell = platform::NextCell(text);
      cells += static_cast<std::size_t>(cell.width);
      widest = std::max(widest, cells);
      text.remove_prefix(cell.length);
      continue;
    }
    widest = std::max(widest, cells);
    text.remove_prefix(1);
  }
  return widest;
}

std::size_t BytesWithin(std::string_view text, std::size_t cells) {
  std::size_t bytes = 0;
  std::size_t used = 0;
  while (bytes < text.size()) {
    const platform::CellText cell = platform::NextCell(text.substr(bytes));
    // Stops at the first character that would overflow: with 1 cell left, a 2-cell character is
    // left out, but a 0-cell mark still fits.
    if (used + static_cast<std::size_t>(cell.width) > cells) break;
    used += static_cast<std::size_t>(cell.width);
    bytes += cell.length;
  }
  return bytes;
}

}  // namespace pellix
