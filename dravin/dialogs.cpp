/*
 * Builds the main menu and the windows that copy files between the PC and a tape. Restoring passes
 * through two windows: the choice dialog positions the tape, then the restore window reads the
 * catalogue from that place and runs the copy and checksum passes. Backup goes the other way:
 * marks in the PC file list become lists of paths and names for the writer, sent with the three
 * label fields. The windows share one DravinProgram, which must outlive them.
 */
#include "dravin/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lador/pc_list_panel.h"
#include "platform/console/cp866.h"
#include "platform/dos/ascii.h"
#include "platform/dos/directory.h"
#include "platform/dos/tape_name.h"
#include "tape/error_routine.h"
#include "tape/strings.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/list_box.h"
#include "toolkit/menu.h"
#include "toolkit/progress_bar.h"
#include "toolkit/window_stack.h"

namespace {

const Palette& kP = kPalette;

void rewind_tape(TapeDrive& drive) { mt_command(drive, MT_CMD_REWIND, 0); }

// Strips spaces at both ends and keeps those inside: "  DM " gives "DM". A field of spaces alone
// is emptied by the first loop, and the second then has nothing to do.
std::string trimmed(const char* text) {
  std::string s(text);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

}  // namespace

// --- Texts ---

std::string dravin_pc_status(int count, std::uint64_t bytes) {
  // The widths are minimums: larger numbers make the text longer and are not cut. The longest
  // 64-bit value has 20 digits, so it fits in b.
  char n[16], b[32];
  std::snprintf(n, sizeof n, "%3d", count);
  std::snprintf(b, sizeof b, "%9llu", static_cast<unsigned long long>(bytes));
  return " Всего файлов: "_cp + std::string(n) + " общей длиной: "_cp + b + " байт"_cp;
}

// --- Choice of a backup file ---

namespace {
Window* restore_dialog_new(DravinProgram& p, int tape_file);
}

// The tape must stand at the chosen file first, since building the restore window reads the
// catalogue from there. That window is made before this dialog is told to stop, so a failed read
// leaves the choice on the screen.
void BackupChoiceDialog::choose(ClientData* view, Event& ev) {
  const int tape_file = position(" Идет позиционирование на файл... "_cp);
  if (tape_file < 0) return;
  Window* restore = restore_dialog_new(program, tape_file);
  if (!restore) {
    rewind_tape(*program.dir.drive);  // the catalogue could not be read
    return;
  }
  stop_owner_cb(view, ev);
  winstack_exec(window_stack(), restore);
}

namespace {

void choice_dialog_run(DravinProgram& p) {
  if (tape_dir_read(p.dir) < 0) return;
  auto* cmd = new BackupChoiceDialog(p);
  cmd->refresh();
  Window* w = kit_dialog(cmd, " ~Ладор-Backup: выбор backup файла "_cpv, 18, 5, 67, 19,
                         "Ладор-Backup-Klemb: выбор файла"_cp);
  // The same width as the label of 45 blanks made next, where position() shows its waiting text.
  cmd->message_width = 45;
  cmd->message = kit_label(std::string(45, ' '), 2, 14);
  Button* choose = kit_button(" ~Выбор "_cpv, 33, 7, [cmd](ClientData* v, Event& ev) { cmd->choose(v, ev); });
  window_add(*w,
             list_pane_new(*cmd, 4, 3, 27, 11, true,
                           [cmd, choose] {
                             // The list's callback brings no event, so an empty one goes in with
                             // the button as the view, and Enter takes the same path as a click on
                             // the button.
                             Event ev{};
                             cmd->choose(choose, ev);
                           }),
             kit_label("~Файлы"_cpv, 4, 2), cmd->message,
             kit_button(" ~Каталог    "_cpv, 33, 4, [cmd](ClientData*, Event&) { cmd->reread(); }),
             choose, kit_button(" ~Выход      "_cpv, 33, 10, stop_owner_cb));
  winstack_exec(window_stack(), w);
}

}  // namespace

// --- Restore and checksums ---

void RestoreDialog::copy() {
  if (marked_count() == 0) {
    error_box(nullptr, " Выберите файлы "_cp);
    return;
  }
  backup_restore_files(transfer, marks.data(), catalog.entries, count, target());
  after_tape_operation(*this);
}

int RestoreDialog::checksum_pass(const std::function<void(int, std::uint16_t)>& on_sum, std::uint16_t& sum) {
  return backup_checksum_files(transfer, marks.data(), catalog.entries, count, on_sum, sum);
}

namespace {

// Null means that the catalogue could not be read, and choose() then rewinds. Starts that disagree
// with the lengths bring a warning, and the window still opens.
Window* restore_dialog_new(DravinProgram& p, int tape_file) {
  if (backup_catalog_read(p.catalog) < 0) return nullptr;
  if (p.catalog.starts_disagree)
    error_box(nullptr, " Начала файлов в каталоге не совпадают с их длинами "_cp);
  backup_begin_read(p.transfer, p.catalog, tape_file);
  return catalog_copy_window_new(new RestoreDialog(p));
}

}  // namespace

// --- Backup of PC files ---

BackupDialog::BackupDialog(DravinProgram& p) : ListDialog(kDravinEntries), program(p), start_dir(*p.files) {
  // Sized once: the directory input is given this buffer by data() and size(), so a later change
  // of length could leave it with a dead pointer.
  target_dir.assign(kLadorDirFieldSize, '\0');
  set_field(target_dir, pc_list_dir(*p.files));
  refresh();
}

// Rebuilds the lines, then the marks, then the totals. `lines` is taken anew after each model.set,
// and `entries` is null because no tape entries stand behind this list.
void BackupDialog::refresh() {
  PcFileList& list = *program.files;
  model.set(pc_list_lines(list), marks.data());
  const int n = model.count();
  lines = model.texts();
  count = n;
  entries = nullptr;
  const std::uint16_t* pc_marks = pc_list_marks(list);
  for (int i = 0; i < n && i < capacity(); ++i) marks[static_cast<std::size_t>(i)] = pc_marks[i];
  recount();
}

void BackupDialog::recount() {
  pc_selection_totals(marks.data(), pc_list_sizes(*program.files), count, selected, selected_bytes);
  status = dravin_pc_status(selected, selected_bytes);
  // The constructor gets here through refresh() before the window has a status label; the text
  // then waits in `status`.
  if (status_label) show_status(status);
}

void BackupDialog::apply_mask() {
  pc_list_apply_mask(*program.files, mask);
  refresh();
  redraw_list();
}

// When the change fails nothing is rebuilt, and the marks stay as they are.
void BackupDialog::change_dir() {
  if (!pc_list_chdir_or_say(*program.files, target_dir.data())) return;
  refresh();
  redraw_list();
}

// Counts the marks again first, so that the test for an empty choice sees the current ones. Both
// checks come before the tape is touched.
void BackupDialog::write() {
  recount();
  if (selected == 0) {
    error_box(nullptr, " Выберите файлы "_cp);
    return;
  }
  if (str_is_blank(id) || str_is_blank(name1) || str_is_blank(name2)) {
    error_box(nullptr, " Поля: Пользователь, Имя1, Имя2 должны быть заполнены "_cp);
    return;
  }
  PcFileList& list = *program.files;
  std::vector<std::string> paths, names;
  const char* const* shown = pc_list_shown(list);
  // A mark of zero means chosen. Paths and names grow in step, so equal indexes belong together:
  // if files 0 and 2 are chosen, they become items 0 and 1 of both lists.
  for (int i = 0; i < count; ++i)
    if (marks[static_cast<std::size_t>(i)] == 0) {
      paths.push_back(pc_list_path(list, i));
      names.push_back(ascii::upper(shown[i]));
    }
  // Attached for this one write, because the progress bar belongs to the dialog and the transfer
  // outlives it.
  transfer_attach(program.transfer, *this);
  backup_write_files(program.transfer, program.dir, paths, names, trimmed(id),
                     trimmed(name1), trimmed(name2));
  transfer_detach(program.transfer);
  after_tape_operation(*this);
  // Rewound after a failed write as well as after a good one.
  rewind_tape(*program.dir.drive);
}

namespace {

Window* backup_dialog_new(DravinProgram& p) {
  auto* cmd = new BackupDialog(p);
  Window* w = kit_dialog(cmd, " ~Копировать на МЛ "_cpv, 14, 3, 66, 22, "Ладор-Backup: копирование на МЛ"_cp);
  window_add(*w,
             list_pane_new(*cmd, 4, 6, 27, 13, true, [cmd] { cmd->write(); }, [cmd] { cmd->recount(); }),
             kit_label("~ID"_cpv, 4, 1), kit_label("~Имя 1"_cpv, 10, 1), kit_label("~Имя 2"_cpv, 22, 1),
             kit_label("~Шаблон"_cpv, 35, 1), kit_label("~Каталог"_cpv, 4, 3), kit_label("~Файлы"_cpv, 4, 5),
             status_label_new(*cmd, 4, 15, 48),
             kit_input(cmd->id, sizeof cmd->id, 4, 2, 2), kit_input(cmd->name1, sizeof cmd->name1, 10, 2, 6),
             kit_input(cmd->name2, sizeof cmd->name2, 22, 2, 6),
             kit_input(cmd->mask, sizeof cmd->mask, 35, 2, 13, [cmd](ClientData*, Event&) { cmd->apply_mask(); }),
             kit_input(cmd->target_dir.data(), static_cast<int>(cmd->target_dir.size()), 4, 4, 44, [cmd](ClientData*, Event&) { cmd->change_dir(); }),
             progress_new(*cmd, " Копирование "_cp, 2, 18, 52, 19),
             kit_button(" ~Копировать "_cpv, 33, 8, [cmd](ClientData*, Event&) { cmd->write(); }),
             kit_button(" ~Выход      "_cpv, 33, 11, stop_owner_cb));
  return w;
}

}  // namespace

// The callbacks hold the program by pointer and run after this function has returned. The backup
// item passes a factory, so its window, which takes the file list as it then stands, is not built
// before pc_list_copy_to_dialog asks for it.
Window* dravin_menu_new(DravinProgram& program) {
  DravinProgram* p = &program;
  std::vector<MenuItem> items;
  items.push_back(catalog_menu_item(p->dir));
  items.push_back(init_menu_item(p->dir));
  items.push_back({" ~Копировать с МЛ & подсчет КС "_cp, [p](ClientData*, Event&) { choice_dialog_run(*p); }, false});
  items.push_back({" ~Копировать на МЛ "_cp,
                   [p](ClientData*, Event&) { pc_list_copy_to_dialog(*p->files, [p] { return backup_dialog_new(*p); }); },
                   false});
  items.push_back({" ~Выход "_cp, stop_cb, false});
  return menu_init(title_init(" Backup "_cpv, kP.menu_hot, kP.menu), 9, 7, kP.menu_hi, kP.menu, kP.menu_hi_hot,
                   kP.menu_hot, FRAME_DOUBLE, std::move(items), false, "Ладор-Backup: операции с МЛ"_cp);
}
