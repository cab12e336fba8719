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
  put_text_attr_eol(*window_, text);
  conio::cputs("\n\r");
}

std::string catalog_summary(int count, std::uint64_t total) {
  char n[16], t[24];
  std::snprintf(n, sizeof n, "%2d", count);
  std::snprintf(t, sizeof t, "%8llu", static_cast<unsigned long long>(total));
  return std::string(" Всего файлов: "_cpv) + n + std::string(" Длиной: "_cpv) + t +
         std::string(" байт "_cpv);
}
