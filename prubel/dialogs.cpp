/*
 * Leads the user from the tape directory to a volume's catalogue and on to copying or checksumming
 * its files. choose() positions the tape, reads the catalogue, prepares the transfer and opens the
 * second window, in that order. The catalogue window's passes then work from the marks, where 0
 * means chosen, and share the program's one order list.
 */
#include "prubel/dialogs.h"

#include "platform/console/cp866.h"
#include "tape/error_routine.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/list_box.h"
#include "toolkit/window_stack.h"

void PatFileList::choose() {
  const int tape_file = position("  Подождите... Идет позиционирование на файл "_cp);
  if (tape_file < 0) return;
  if (klemb_catalog_read(program.catalog) < 0) {
    mt_command(*program.dir.drive, MT_CMD_REWIND, 0);  // the catalogue window does not open
    return;
  }
  // The tape now stands behind the catalogue's records, so the transfer is told how many were read
  // and how long the last one was.
  backup_begin_read_volume(program.transfer, tape_file, program.catalog.records_read,
                           program.catalog.last_record_bytes);
  winstack_exec(window_stack(), catalog_copy_window_new(new CatalogFileList(program)));
}

void CatalogFileList::copy() {
  if (marked_count() == 0) return;
  klemb_copy_selected(transfer, program.order, marks.data(), catalog.entries, count, target());
  after_tape_operation(*this);
}

void CatalogFileList::activate() {
  if (marked_count() > 0) {
    copy();
    return;
  }
  const int i = list_box ? listbox_selected_index(*list_box) : -1;
  if (i < 0 || i >= count) return;  // an empty list: nothing to copy
  // Nothing else is marked here, so a temporary mark makes copy() take this entry alone.
  marks[static_cast<std::size_t>(i)] = 0;
  copy();
  marks[static_cast<std::size_t>(i)] = 1;  // also after a failure
  redraw_list();
}

int CatalogFileList::checksum_pass(const std::function<void(int, std::uint16_t)>& on_sum, std::uint16_t& sum) {
  return klemb_checksum_selected(transfer, program.order, marks.data(), catalog.entries, count, on_sum, sum);
}

Window* volume_window_new(PrubelProgram& p) {
  // The directory is read before the list over it is built and refreshed.
  tape_dir_read(p.dir);
  auto* cmd = new PatFileList(p);
  cmd->refresh();
  Window* w = kit_dialog(cmd, " ~Ладор-Klemb: выбор klemb файла "_cpv, 21, 5, 67, 19,
                         "Ладор-Backup-Klemb: выбор файла"_cp);
  // The same width as the 44 blanks of the label below.
  cmd->message_width = 44;
  cmd->message = kit_label(std::string(44, ' '), 2, 13);
  window_add(*w, list_pane_new(*cmd, 4, 3, 27, 11, true, [cmd] { cmd->choose(); }),
             kit_label("~Файлы"_cpv, 4, 2), cmd->message,
             kit_button(" ~Каталог    "_cpv, 31, 5, [cmd](ClientData*, Event&) { cmd->reread(); }),
             kit_button(" ~Выбор "_cpv, 31, 8, [cmd](ClientData*, Event&) { cmd->choose(); }),
             kit_button(" ~Выход      "_cpv, 31, 11, stop_owner_cb));
  return w;
}
