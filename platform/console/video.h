// The video memory behind conio: 80x25 cells, the hardware cursor, and what the back end last
// showed, so a refresh sends only the cells that changed. Internal to the platform layer
// (console back ends, input, tests).
#pragma once

#include <array>

#include "platform/console/conio.h"

namespace conio {

// What a back end draws on: one cell, the cursor, and the end of a frame.
class Display {
 public:
  virtual ~Display() = default;
  virtual void put(int col, int row, Cell cell) = 0;  // 1-based
  virtual void set_cursor(int col, int row, CursorShape shape) = 0;
  virtual void flush() = 0;
};

class VideoBuffer {
 public:
  VideoBuffer() { clear(); }

  Cell get(int col, int row) const {
    if (col < 1 || col > kCols || row < 1 || row > kRows) return Cell{};
    return cells_[index(col, row)];
  }
  void set(int col, int row, Cell c) {
    if (col < 1 || col > kCols || row < 1 || row > kRows) return;
    cells_[index(col, row)] = c;
  }
  void clear() {
    cells_.fill(Cell{});
    cursor_col_ = cursor_row_ = 1;
    shape_ = CursorShape::normal;
    invalidate();
  }

  int cursor_col() const { return cursor_col_; }
  int cursor_row() const { return cursor_row_; }
  CursorShape cursor_shape() const { return shape_; }
  void set_cursor(int col, int row) { cursor_col_ = col, cursor_row_ = row; }
  void set_cursor_shape(CursorShape s) { shape_ = s; }

  // Forgets what was shown: the next present() redraws every cell (resize, resume).
  void invalidate() { shown_valid_ = false; }

  // Sends the changed cells and the cursor to the display. Returns the number of cells sent.
  int present(Display& d) {
    int sent = 0;
    for (int row = 1; row <= kRows; ++row)
      for (int col = 1; col <= kCols; ++col) {
        const auto i = index(col, row);
        if (shown_valid_ && shown_[i] == cells_[i]) continue;
        d.put(col, row, cells_[i]);
        shown_[i] = cells_[i];
        ++sent;
      }
    shown_valid_ = true;
    d.set_cursor(cursor_col_, cursor_row_, shape_);
    d.flush();
    return sent;
  }

 private:
  static std::size_t index(int col, int row) {
    return static_cast<std::size_t>((row - 1) * kCols + (col - 1));
  }
  std::array<Cell, kCols * kRows> cells_{};
  std::array<Cell, kCols * kRows> shown_{};
  bool shown_valid_ = false;
  int cursor_col_ = 1, cursor_row_ = 1;
  CursorShape shape_ = CursorShape::normal;
};

// The one screen of the process.
VideoBuffer& video();

}  // namespace conio
