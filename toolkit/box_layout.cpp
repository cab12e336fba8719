#include "toolkit/box_layout.h"

#include <algorithm>
#include <vector>

namespace {

// Lengths of the button texts: " ~Выход ", " ~Да  ", " ~Нет ", "    ~Да    ", " ~Прервать ".
constexpr int kConfirmMinHalf = 10;  // " ~Да  " at h - 9 must stay inside the interior
constexpr int kInputMinHalf = 15;    // " ~Прервать " at h - 14 and "    ~Да    " at h + 4 .. h + 14

// The widest half-width h whose frame (interior X - h .. X + h, one frame column each side)
// stays on the 80-column screen.
int max_half(int centre_col) { return std::min(centre_col - 2, 79 - centre_col); }

}  // namespace

std::size_t box_max_text(BoxKind, int centre_col) {
  // Every box is at least (L + 4) / 2 wide each side: L + 4 <= 2h + 1.
  const int longest = 2 * max_half(centre_col) - 3;
  return longest > 0 ? static_cast<std::size_t>(longest) : 0;
}

std::string box_fit_text(std::string_view text, std::size_t max_len) {
  // The text in cells: "~~" (one '~' shown) and a hot mark with its letter are one cell each,
  // so a cut never splits them; a '~' with nothing behind it shows nothing and is left out.
  std::vector<std::string_view> cells;
  for (std::size_t i = 0; i < text.size() && text[i] != '\0';) {
    const std::size_t n = text[i] == '~' ? 2 : 1;
    if (i + n > text.size()) break;
    cells.push_back(text.substr(i, n));
    i += n;
  }
  if (cells.size() <= max_len) return std::string(text);
  const auto join = [&cells](std::size_t from, std::size_t to, std::string& out) {
    for (std::size_t i = from; i < to; ++i) out += cells[i];
  };
  std::string out;
  constexpr std::string_view kDots = "...";
  if (max_len <= kDots.size()) {
    join(0, max_len, out);
    return out;
  }
  const std::size_t excess = cells.size() - max_len;

  // The longest run of non-blank cells.
  std::size_t best = 0, best_len = 0;
  for (std::size_t i = 0; i < cells.size();) {
    if (cells[i] == " ") {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < cells.size() && cells[j] != " ") ++j;
    if (j - i > best_len) best = i, best_len = j - i;
    i = j;
  }
  if (best_len > excess + kDots.size()) {
    join(0, best, out);
    out += kDots;
    join(best + excess + kDots.size(), cells.size(), out);
    return out;
  }
  const std::size_t keep = max_len - kDots.size();
  const std::size_t head = keep / 2;
  join(0, head, out);
  out += kDots;
  join(cells.size() - (keep - head), cells.size(), out);
  return out;
}

BoxLayout box_layout(BoxKind kind, std::size_t text_len, int size, int centre_col, int centre_row) {
  const int len = static_cast<int>(std::min<std::size_t>(text_len, 200));
  BoxLayout b;
  switch (kind) {
    case BoxKind::message:
      b.half = std::max(len + 4, 18) / 2;
      b.top = centre_row - 2;
      b.bottom = centre_row + 2;
      b.label_col = b.half - len / 2;
      b.first_col = b.half - 4;
      break;
    case BoxKind::confirm:
      b.half = std::max(std::max(len + 4, 18) / 2, kConfirmMinHalf);
      b.top = centre_row - 3;
      b.bottom = centre_row + 2;
      b.label_col = b.half - len / 2;
      b.first_col = b.half - 9;
      b.second_col = b.half + 2;
      break;
    case BoxKind::input: {
      // The message decides the width by its whole length (a box never narrower than its
      // text); the edit line is at most 46 columns wide.
      const int a = len + 4;
      const int bw = std::min(std::max(size, 1) + 4, 50);
      b.half = std::max({a / 2, bw / 2, kInputMinHalf});
      b.top = centre_row - 4;
      b.bottom = centre_row + 3;
      b.label_col = b.half - a / 2 + 2;
      b.line_col = b.half - bw / 2 + 2;
      b.line_width = bw - 4;
      b.button_row = 6;
      b.first_col = b.half + 4;    // "    ~Да    "
      b.second_col = b.half - 14;  // " ~Прервать "
      break;
    }
  }
  b.left = centre_col - b.half;
  b.right = centre_col + b.half;
  return b;
}
