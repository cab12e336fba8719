/*
 * Prints catalogue lines through a console text window laid over the toolkit window, leaving the
 * scrolling to the console, and formats summary lines as plain strings.
 */
#include "toolkit/catalog_writer.h"

#include <cstdio>

#include "platform/console/conio.h"
#include "platform/console/cp866.h"
#include "toolkit/event.h"
#include "toolkit/screen.h"

void CatalogWriter::begin() {
  begun_ = true;
  if (!window_) return;
  window_->draw();
  conio::window(window_->left, window_->top, window_->right, window_->bottom);
  conio::gotoxy(1, 1);
}

void CatalogWriter::line(std::string_view text) {
  if (!window_) return;
  if (!begun_) begin();
  MouseHidden hidden;
  // Clears the rest of the row, as scrolled rows may hold older text.
  put_text_attr_eol(*window_, text);
  conio::cputs("\n\r");
}

std::string count_and_bytes_line(std::string_view lead, int count, int count_width,
                                 std::string_view middle, std::uint64_t bytes, int bytes_width,
                                 std::string_view tail) {
  // The buffers limit the fields to 31 and 39 characters. With widths 2 and 8, 7 files of 1536
  // bytes give " 7" and "    1536".
  char n[32], b[40];
  std::snprintf(n, sizeof n, "%*d", count_width, count);
  std::snprintf(b, sizeof b, "%*llu", bytes_width, static_cast<unsigned long long>(bytes));
  std::string line(lead);
  line += n;
  line += middle;
  line += b;
  line += tail;
  return line;
}

std::string catalog_summary(int count, std::uint64_t total) {
  return count_and_bytes_line(" Всего файлов: "_cpv, count, 2, " Длиной: "_cpv, total, 8, " байт "_cpv);
}
