#include "dravin/backup_dialogs/catalog_copy_dialog.h"

#include <cstdio>

#include "platform/console/cp866.h"
#include "platform/dos/directory.h"
#include "platform/dos/tape_name.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/event.h"
#include "toolkit/progress_bar.h"

namespace {

const Palette& kP = kPalette;

void redraw(Window* w) {
  if (!w || w->stack() == nullptr) return;
  MouseHidden hidden;
  w->draw();
}

}  // namespace

std::string catalog_selection_status(int count, std::uint32_t bytes) {
  char n[16], b[24];
  std::snprintf(n, sizeof n, "%3d", count);
  std::snprintf(b, sizeof b, "%9lu", static_cast<unsigned long>(bytes));
  return " Файлов: "_cp + std::string(n) + " длиной: "_cp + b + " байт"_cp;
}

std::string catalog_sum_status(std::uint16_t total) {
  char t[16];
  std::snprintf(t, sizeof t, "%5u", static_cast<unsigned>(total));
  return " Общая контрольная сумма: "_cp + std::string(t);
}

CatalogCopyDialog::CatalogCopyDialog(BackupCatalog& cat, BackupTransfer& t)
    : ListDialog(cat.capacity),
      catalog(cat),
      transfer(t),
      sums(static_cast<std::size_t>(cat.capacity)),
      sum_lines(static_cast<std::size_t>(cat.capacity)) {
  for (std::size_t i = 0; i < sums.size(); ++i) {
    sums[i].fill('\0');
    sum_lines[i] = sums[i].data();
  }
  start_dir = dos::getcwd();
  start_shown = dos::linux_name_to_cp866(start_dir);
  target_dir.assign(kLadorDirFieldSize, '\0');
  set_field(target_dir, start_shown);
  status = std::string(50, ' ');
  // The transfer shows its work in this window's progress bar while the window lives.
  CatalogCopyDialog* self = this;
  transfer.progress.start = [self](const std::string& label, std::int64_t n) {
    if (self->progress) progress_start(*self->progress, label.c_str(), n);
  };
  transfer.progress.set = [self](std::int64_t done) {
    if (self->progress) progress_set(*self->progress, done);
  };
  transfer.ask_existing = backup_ask_existing;
  refresh();
}

CatalogCopyDialog::~CatalogCopyDialog() {
  transfer.progress = {};
  transfer.ask_existing = nullptr;
  mt_command(*transfer.drive, MT_CMD_REWIND, 0);
}

void CatalogCopyDialog::refresh() {
  lines = catalog.line_table.data();
  count = catalog.count;
  entries = catalog.entries.data();
}

std::string CatalogCopyDialog::target() const { return dialog_directory(target_dir, start_dir, start_shown); }

void CatalogCopyDialog::show_selection() {
  std::uint32_t bytes = 0;
  for (int i = 0; i < count; ++i)
    if (marks[static_cast<std::size_t>(i)] == 0) bytes += std::uint32_t{entries[i].size} * kBackupBlockSize;
  show_status(catalog_selection_status(marked_count(), bytes));
}

void CatalogCopyDialog::checksums() {
  for (auto& s : sums) s.fill('\0');
  total = 0;
  show_status(catalog_sum_status(total));
  redraw(sum_window);
  CatalogCopyDialog* self = this;
  checksum_pass(
      [self](int i, std::uint16_t sum) {
        std::snprintf(self->sums[static_cast<std::size_t>(i)].data(), 6, "%5u", static_cast<unsigned>(sum));
        redraw(self->sum_window);
      },
      total);
  after_tape_operation(*this);
  show_status(catalog_sum_status(total));
  redraw(sum_window);
}

Window* catalog_copy_window_new(CatalogCopyDialog* cmd) {
  Window* w = kit_dialog(cmd, " ~Копировать с МЛ & подсчет КС "_cpv, 16, 4, 72, 22,
                         "Ладор-Backup-Klemb: копирование & подсчет КС"_cp);
  cmd->sum_window = kit_pane(28, 4, 34, 12, kP.list);
  cmd->sum_box = listbox_init_text(1, 1, 7, 9, kP.list, kP.list, cmd->sum_lines.data(), &cmd->count, 6);
  window_add(*cmd->sum_window, cmd->sum_box);
  window_add(*w,
             list_pane_new(*cmd, 4, 4, 27, 12, true, [cmd] { cmd->activate(); },
                           [cmd] { cmd->show_selection(); }),
             cmd->sum_window, kit_label("~Шаблон (ID Name1 Name2)"_cpv, 4, 1),
             kit_label("~Файлы"_cpv, 4, 3), kit_label("~Каталог"_cpv, 32, 1),
             status_label_new(*cmd, 4, 14, 50),
             template_field_new(*cmd, 4, 2, [cmd] { cmd->show_selection(); }),
             kit_input(cmd->target_dir.data(), 81, 32, 2, 22),
             progress_new(*cmd, " Выполнение "_cp, 2, 17, 56, 18),
             kit_button(" ~Подсчет КС  "_cpv, 39, 5, [cmd](ClientData*, Event&) { cmd->checksums(); }),
             kit_button(" ~Копировать "_cpv, 39, 8, [cmd](ClientData*, Event&) { cmd->copy(); }),
             kit_button(" ~Выход      "_cpv, 39, 11, stop_owner_cb));
  return w;
}
