/*
 * Connects the tape transfer to the dialog that copies and checksums catalogue files. The dialog
 * attaches its progress bar and overwrite question to the transfer while it lives; the window's
 * buttons and fields call back into it. Several controls hold raw pointers to the dialog and its
 * arrays, so the dialog must outlive its window. A separate choice method places the tape at the
 * file picked from the directory list.
 */
#include "dravin/backup_dialogs/catalog_copy_dialog.h"

#include <cstdio>

#include "platform/console/cp866.h"
#include "platform/dos/directory.h"
#include "platform/dos/tape_name.h"
#include "tape/error_routine.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/event.h"
#include "toolkit/progress_bar.h"

namespace {

const Palette& kP = kPalette;

void redraw(Window* w) {
  // Does nothing for a window not yet created or not on the screen stack, so the checksum code may
  // call it at any time.
  if (!w || w->stack() == nullptr) return;
  MouseHidden hidden;
  w->draw();
}

}  // namespace

void transfer_attach(BackupTransfer& t, ListDialog& d) {
  ListDialog* p = &d;
  t.progress.start = [p](const std::string& label, std::int64_t total) {
    // The bar is looked up on every call, not when attaching: the constructor attaches before
    // catalog_copy_window_new creates the bar. The captured pointer is why the destructor has to
    // detach.
    if (p->progress) progress_start(*p->progress, label.c_str(), total);
  };
  t.progress.set = [p](std::int64_t done) {
    if (p->progress) progress_set(*p->progress, done);
  };
  t.ask_existing = backup_ask_existing;
}

void transfer_detach(BackupTransfer& t) {
  t.progress = {};
  // With no question set, a later restore through this transfer overwrites existing files.
  t.ask_existing = nullptr;
}

std::string catalog_selection_status(int count, std::uint32_t bytes) {
  char n[16], b[24];
  // Fixed widths keep the line from shifting as the numbers change; the largest 32-bit value has
  // 10 digits and still fits.
  std::snprintf(n, sizeof n, "%3d", count);
  std::snprintf(b, sizeof b, "%9lu", static_cast<unsigned long>(bytes));
  return " Файлов: "_cp + std::string(n) + " длиной: "_cp + b + " байт"_cp;
}

CatalogCopyDialog::CatalogCopyDialog(BackupCatalog& cat, BackupTransfer& t)
    : ListDialog(cat.capacity),
      catalog(cat),
      transfer(t),
      sums(static_cast<std::size_t>(cat.capacity)),
      sum_lines(static_cast<std::size_t>(cat.capacity)) {
  for (std::size_t i = 0; i < sums.size(); ++i) {
    sums[i].fill('\0');
    // Each line points into its row of `sums`, so `sums` must not be resized afterwards. Results
    // are written into the rows in place and the list box shows them.
    sum_lines[i] = sums[i].data();
  }
  target_from_cwd();
  status = std::string(50, ' ');
  // The transfer shows its work in this window's progress bar while the window lives.
  transfer_attach(transfer, *this);
  refresh();
}

CatalogCopyDialog::~CatalogCopyDialog() {
  // Detached first, so that nothing can call into a dialog that is being destroyed.
  transfer_detach(transfer);
  mt_command(*transfer.drive, MT_CMD_REWIND, 0);
}

void CatalogCopyDialog::refresh() {
  // These are plain pointers into the catalogue's tables; after the tables are filled again, this
  // must run again, since they may have moved.
  lines = catalog.line_table.data();
  count = catalog.count;
  entries = catalog.entries.data();
}

void CatalogCopyDialog::show_selection() {
  std::uint32_t bytes = 0;
  for (int i = 0; i < count; ++i)
    if (marks[static_cast<std::size_t>(i)] == 0) bytes += std::uint32_t{entries[i].size} * kBackupBlockSize;
  show_status(catalog_selection_status(marked_count(), bytes));
}

void CatalogCopyDialog::checksums() {
  // Old sums are wiped and drawn away first, so a pass that stops early does not leave results of
  // the previous one beside new ones.
  for (auto& s : sums) s.fill('\0');
  total = 0;
  show_status(checksum_status(total, true));
  redraw(sum_window);
  CatalogCopyDialog* self = this;
  const int r = checksum_pass(
      [self](int i, std::uint16_t sum) {
        // The largest sum, 65535, takes 5 characters and the NUL, exactly the 6 allowed.
        std::snprintf(self->sums[static_cast<std::size_t>(i)].data(), 6, "%5u", static_cast<unsigned>(sum));
        redraw(self->sum_window);
        // The checksum column's cursor goes to the file just summed.
        if (self->sum_box && self->sum_window && self->sum_window->stack() != nullptr) {
          MouseHidden hidden;
          // Rows follow the catalogue's entry order, unmarked files included, so the entry index
          // is also the row.
          self->sum_box->set_v(i);
        }
      },
      total);
  after_tape_operation(*this);
  // A file that could not be read leaves the total short: it is not shown as the selection's.
  show_status(checksum_status(total, r > 0));
  redraw(sum_window);
}

int TapeFileChoice::position(const char* waiting) {
  const int i = list_box ? listbox_selected_index(*list_box) : -1;
  if (i < 0 || i >= count) return -1;  // an empty list: nothing to choose
  // The entry's own number: unlisted entries before it still have their tape files.
  const int tape_file = entries[i].tape_file;
  TapeDrive& drive = *dir.drive;
  kit_show_label(message, waiting);
  // From the load point, whatever an earlier choice left.
  int rc = mt_command(drive, MT_CMD_REWIND, 0);
  if (rc >= 0) rc = mt_command(drive, MT_CMD_SKIP_FILES_FWD, tape_file);
  // The waiting text is blanked out on success and failure alike, before an error box can appear.
  kit_show_label(message, std::string(static_cast<std::size_t>(message_width), ' '));
  if (rc < 0) {
    error_box(nullptr, mt_error_text(drive, rc));
    // Leaves the tape at a known place after a failure; on success it stands in front of the
    // chosen file.
    mt_command(drive, MT_CMD_REWIND, 0);
    return -1;
  }
  return tape_file;
}

Window* catalog_copy_window_new(CatalogCopyDialog* cmd) {
  Window* w = kit_dialog(cmd, " ~Копировать с МЛ & подсчет КС "_cpv, 16, 4, 72, 22,
                         "Ладор-Backup-Klemb: копирование & подсчет КС"_cp);
  cmd->sum_window = kit_pane(28, 4, 34, 12, kP.list);
  // The box reads the dialog's own line table and count, so both lists keep the same number of
  // rows after refresh.
  cmd->sum_box = listbox_init_text(1, 1, 7, 9, kP.list, kP.list, cmd->sum_lines.data(), &cmd->count, 6);
  window_add(*cmd->sum_window, cmd->sum_box);
  window_add(*w,
             list_pane_new(*cmd, 4, 4, 27, 12, true, [cmd] { cmd->activate(); },
                           [cmd] { cmd->show_selection(); }),
             cmd->sum_window, kit_label("~Шаблон (ID Name1 Name2)"_cpv, 4, 1),
             kit_label("~Файлы"_cpv, 4, 3), kit_label("~Каталог"_cpv, 32, 1),
             status_label_new(*cmd, 4, 14, 50),
             template_field_new(*cmd, 4, 2, [cmd] { cmd->show_selection(); }),
             kit_input(cmd->target_dir.data(), static_cast<int>(cmd->target_dir.size()), 32, 2, 22),
             progress_new(*cmd, " Выполнение "_cp, 2, 17, 56, 18),
             kit_button(" ~Подсчет КС  "_cpv, 39, 5, [cmd](ClientData*, Event&) { cmd->checksums(); }),
             kit_button(" ~Копировать "_cpv, 39, 8, [cmd](ClientData*, Event&) { cmd->copy(); }),
             kit_button(" ~Выход      "_cpv, 39, 11, stop_owner_cb));
  return w;
}
