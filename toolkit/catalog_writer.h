// The catalogue window of a format program: the tape module hands over one line per file and
// the writer puts them one below the other in the window, which scrolls when it is full. The
// tape modules themselves never draw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/window.h"

class CatalogWriter {
 public:
  // Into `w`; with none the lines are dropped (a catalogue only counted).
  // Implicit: a window is handed over where a writer is taken.
  CatalogWriter(Window* w) : window_(w) {}
  // Draws the window empty and puts the cursor at its first row (before the first line).
  void begin();
  // One line in the window's colour, the rest of the row cleared, then the next row.
  void line(std::string_view text);
  Window* window() const { return window_; }

 private:
  Window* window_;
  bool begun_ = false;
};

// A summary line of a list: `lead`, the count right-aligned in `count_width` columns, `middle`,
// the bytes right-aligned in `bytes_width` columns, `tail` (wider numbers widen their field).
std::string count_and_bytes_line(std::string_view lead, int count, int count_width,
                                 std::string_view middle, std::uint64_t bytes, int bytes_width,
                                 std::string_view tail);

// The catalogue's summary line: " Всего файлов: " count " Длиной: " bytes " байт ".
std::string catalog_summary(int count, std::uint64_t total);
