/*
 * Keeps a set of lines together with the pointer table, count and widest length that a list box
 * reads from it.
 */
#include "toolkit/list_model.h"

#include <algorithm>

void ListModel::reserve(std::size_t n) {
  lines_.reserve(n);
  table_.reserve(n);
}

void ListModel::set(std::vector<std::string> lines, std::uint16_t* marks) {
  // Assigned element by element so the reserved storage stays in use.
  lines_.assign(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  // The old pointers refer to replaced strings, so the table is rebuilt; attach() must then run
  // again, as the table may have moved.
  table_.clear();
  widest_ = 1;
  for (const std::string& l : lines_) {
    table_.push_back(l.c_str());
    widest_ = std::max(widest_, static_cast<int>(l.size()));
  }
  marks_ = marks;
  count_ = static_cast<int>(lines_.size());
}

void ListModel::release() {
  lines_ = {};
  table_ = {};
  marks_ = nullptr;
  count_ = 0;
  widest_ = 1;
}

void ListModel::attach(ListBox& box) const {
  box.texts = table_.data();
  box.marks = marks_;
  box.count = &count_;
  box.widest = widest_;
}
