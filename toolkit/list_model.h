// The lines a ListBox shows, their mark words and their count, kept in step: a program hands
// over its lines and the list box is pointed at the table made from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/list_box.h"

class ListModel {
 public:
  // Room for `n` lines without a reallocation (made once at start-up).
  void reserve(std::size_t n);
  // Replaces the lines. `marks` (one word per line, 0 = marked) stays the caller's; null for a
  // list without marks.
  void set(std::vector<std::string> lines, std::uint16_t* marks);
  // No lines, and the memory given back.
  void release();

  int count() const { return count_; }
  const int* count_ptr() const { return &count_; }
  const char* const* texts() const { return table_.data(); }
  std::uint16_t* marks() const { return marks_; }
  // The longest line (at least 1).
  int widest() const { return widest_; }
  const std::vector<std::string>& lines() const { return lines_; }

  // Points the list box at the table, the marks and the count, and sets its widest line.
  void attach(ListBox& box) const;

 private:
  std::vector<std::string> lines_;
  std::vector<const char*> table_;
  std::uint16_t* marks_ = nullptr;
  int count_ = 0;
  int widest_ = 1;
};
