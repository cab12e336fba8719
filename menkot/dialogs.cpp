/*
 * Builds the windows of the copy tool's tape commands and the main menu that starts them, and runs
 * the work behind their buttons. A menu item reads the tape directory or rescans the PC files,
 * makes a dialog object and passes it to a *_dialog_new function, whose widgets keep pointers into
 * that object. Buttons and Enter call back into the object, which checks the marks before starting
 * the transfer. The dialogs share the one CopyTransfer of MenkotProgram, so each operation sets
 * transfer.progress for its own run and clears it afterwards.
 */
#include "menkot/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lador/pc_list_panel.h"
#include "platform/console/cp866.h"
#include "platform/dos/directory.h"
#include "platform/dos/tape_name.h"
#include "tape/error_routine.h"
#include "tape/strings.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/menu.h"
#include "toolkit/scroll_bar.h"
#include "toolkit/window_stack.h"

namespace {

const Palette& kP = kPalette;

void choose_files() { error_box(nullptr, " Выберите файлы "_cp); }

}  // namespace

// --- Dialogs on the tape directory ---

ChecksumDialog::ChecksumDialog(MenkotProgram& p) : TapeListDialog(p) {
  // The line pointers are set once and lead into this object's own sums, so a new checksum shows
  // at the next redraw without touching them. The object must stay where it was made: a copy would
  // still point at the rows of the first one.
  for (int i = 0; i < kMenkotEntries; ++i) sum_lines[i] = sums[i];
}

void ChecksumDialog::clear_sums() {
  for (auto& s : sums) s[0] = '\0';
  total = 0;
}

void ChecksumDialog::compute() {
  if (marked_count() == 0) {
    choose_files();
    return;
  }
  clear_sums();
  // Redrawn before the tape work starts, so that the previous run's sums are gone from the screen
  // while the new ones come in.
  redraw_list();
  // The transfer belongs to the program and outlives this dialog, so the progress pointer is lent
  // for this run only.
  program.transfer.progress = progress;
  const int r = checksum_tape_files(program.transfer, marks.data(), entries, count, sums, total,
                                    [this](int i) {
                                      // The callback gets a row index: the list window is scrolled
                                      // to it and the checksum column redrawn, so that the new sum
                                      // appears. sum_box is null until checksum_dialog_new sets
                                      // it, hence the test below.
                                      if (!list_window) return;
                                      list_window->set_v(i);
                                      MouseHidden hidden;
                                      if (sum_box) sum_box->redraw();
                                    });
  program.transfer.progress = nullptr;
  after_tape_operation(*this);
  redraw_list();
  show_status(checksum_status(total, r > 0));
}

Window* checksum_dialog_new(ChecksumDialog* cmd) {
  Window* w = kit_dialog(cmd, " ~Контрольная сумма МЛ "_cpv, 13, 4, 70, 22, "Ладор: подсчет КС"_cp);
  // The names with their marks, the scroll bar, and the checksum column moving with them.
  cmd->list_window = kit_pane(4, 4, 34, 12, kP.list);
  // The names, the scroll bar and the sums all take the address of the same count, so a reread
  // directory changes the length of all three together.
  cmd->list_box = listbox_init(1, 1, 23, 9, kP.list_marked, kP.list, kP.list_cursor, kP.list_marked_cursor,
                               cmd->lines, cmd->marks.data(), &cmd->count, [cmd](ClientData*, Event& ev) {
                                 if ((ev.type == EV_CHAR || ev.type == EV_KEY) && ev.key == CH_ENTER)
                                   cmd->compute();
                               });
  cmd->sum_box = listbox_init_text(25, 1, 31, 9, kP.list, kP.list, cmd->sum_lines, &cmd->count, 6);
  view_set_selectable(*cmd->sum_box, false);
  window_add(*cmd->list_window, cmd->list_box, vscroll_init(24, 1, 9, &cmd->count, kP.scroll_bar),
             cmd->sum_box);
  cmd->status = checksum_status(0, true);
  window_add(*w, kit_label("~Шаблон (ID Name1 Name2) "_cpv, 4, 1),
             template_field_new(*cmd, 4, 2), kit_label("~Файлы"_cpv, 4, 3), cmd->list_window,
             status_label_new(*cmd, 4, 14, 32),
             progress_new(*cmd, " Подсчет КС "_cp, 2, 17, 57, 18),
             kit_button(" ~Каталог    "_cpv, 40, 5,
                        [cmd](ClientData*, Event&) {
                          // The old sums belong to the old rows, so they go before the directory
                          // is read again; otherwise they would stand beside files they were not
                          // computed for.
                          cmd->clear_sums();
                          cmd->reread();
                          cmd->show_status(checksum_status(0, true));
                        }),
             kit_button(" ~Подсчет КС "_cpv, 40, 8, [cmd](ClientData*, Event&) { cmd->compute(); }),
             kit_button(" ~Выход      "_cpv, 40, 11, stop_owner_cb));
  return w;
}

CopyFromTapeDialog::CopyFromTapeDialog(MenkotProgram& p) : TapeListDialog(p) {
  target_from_cwd();
}

void CopyFromTapeDialog::copy() {
  if (marked_count() == 0) {
    choose_files();
    return;
  }
  program.transfer.progress = progress;
  copy_files_from_tape(program.transfer, entries, count, marks.data(),
                       target());
  program.transfer.progress = nullptr;
  after_tape_operation(*this);
}

Window* copy_from_dialog_new(CopyFromTapeDialog* cmd) {
  Window* w = kit_dialog(cmd, " ~Копировать с МЛ "_cpv, 14, 5, 67, 21, "Ладор: копирование с МЛ"_cp);
  // The directory field edits target_dir in place and is given its address and size here, so the
  // buffer must not be resized while the window is open.
  window_add(*w, kit_label("~Шаблон (ID Name1 Name2)"_cpv, 4, 1), template_field_new(*cmd, 4, 2),
             kit_label("~Каталог"_cpv, 29, 1),
             kit_input(cmd->target_dir.data(), static_cast<int>(cmd->target_dir.size()), 29, 2, 24),
             list_pane_new(*cmd, 4, 4, 27, 12, true, [cmd] { cmd->copy(); }),
             progress_new(*cmd, " Копирование "_cp, 2, 15, 53, 16),
             kit_button(" ~Каталог    "_cpv, 34, 5, [cmd](ClientData*, Event&) { cmd->reread(); }),
             kit_button(" ~Копировать "_cpv, 34, 8, [cmd](ClientData*, Event&) { cmd->copy(); }),
             kit_button(" ~Выход      "_cpv, 34, 11, stop_owner_cb));
  return w;
}

// --- Copy to tape ---

CopyToTapeDialog::CopyToTapeDialog(MenkotProgram& p)
    : ListDialog(kPcListMax), program(p), list(p.files.get()), start_dir(*list) {
  target_dir.assign(kLadorDirFieldSize, '\0');
  set_field(target_dir, pc_list_dir(*list));
  // start_dir was already made from the list in the initialiser list, so what it puts back on
  // closing is the directory from before this change.
  pc_list_chdir(*list, dos::getcwd());
  // mask starts as 13 zero bytes and at most 12 are copied, so the last one stays as the
  // terminator.
  std::strncpy(mask, list->mask.c_str(), sizeof mask - 1);
  refresh();
}

// Rebuilds the lines after the PC list has changed. The list box holds its own copies of the
// pointers and the width, so they are handed over after each model.set(); while there is no box
// yet, only the dialog's own fields are filled.
void CopyToTapeDialog::refresh() {
  model.set(pc_list_lines(*list), pc_list_marks(*list));
  count = model.count();
  lines = model.texts();
  if (list_box) {
    list_box->texts = lines;
    list_box->marks = model.marks();
    list_box->widest = model.widest();
  }
}

void CopyToTapeDialog::recount() {
  pc_selection_totals(pc_list_marks(*list), pc_list_sizes(*list), count, selected, selected_bytes);
  show_status(selection_summary(selected, selected_bytes));
}

void CopyToTapeDialog::apply_mask() {
  pc_list_apply_mask(*list, mask);
  refresh();
  recount();
  redraw_list();
}

void CopyToTapeDialog::change_dir() {
  if (!pc_list_chdir_or_say(*list, target_dir.data())) return;
  refresh();
  recount();
  redraw_list();
  pc_list_notice_truncated(*list);
}

// id_first only chooses which complaint comes first when both are missing. With a blank ID and no
// marks, Enter in the list (true) reports the ID and the button (false) reports the files; either
// way nothing is copied until both are there.
void CopyToTapeDialog::copy(bool id_first) {
  recount();
  const bool no_id = str_is_blank(id);
  if (id_first && no_id) {
    error_box(nullptr, " Не введен идентификатор пользователя !!! "_cp);
    return;
  }
  if (selected == 0) {
    choose_files();
    return;
  }
  if (no_id) {
    error_box(nullptr, " Не введен идентификатор пользователя !!! "_cp);
    return;
  }
  program.transfer.progress = progress;
  copy_files_to_tape(program.transfer, program.dir, list->cwd, pc_list_names(*list), pc_list_sizes(*list),
                     count, pc_list_marks(*list), id);
  program.transfer.progress = nullptr;
  after_tape_operation(*this);
}

Window* copy_to_dialog_new(CopyToTapeDialog* cmd) {
  Window* w = kit_dialog(cmd, " ~Копировать на МЛ "_cpv, 13, 4, 67, 21, "Ладор: копирование на МЛ"_cp);
  Window* pane = list_pane_new(*cmd, 4, 4, 28, 11, true, [cmd] { cmd->copy(true); }, [cmd] { cmd->recount(); });
  cmd->list_box->marks = pc_list_marks(*cmd->list);
  // The constructor's refresh() ran before there was a list box; this one gives the box its lines,
  // marks and width.
  cmd->refresh();
  cmd->status = selection_summary(0, 0);
  window_add(*w, kit_label("~ID"_cpv, 4, 1), kit_input(cmd->id, sizeof cmd->id, 4, 2, 2),
             kit_label("~Шаблон"_cpv, 9, 1),
             kit_input(cmd->mask, sizeof cmd->mask, 9, 2, 12, [cmd](ClientData*, Event&) { cmd->apply_mask(); }),
             kit_label("~Каталог"_cpv, 25, 1),
             kit_input(cmd->target_dir.data(), static_cast<int>(cmd->target_dir.size()), 25, 2, 28,
                       [cmd](ClientData*, Event&) { cmd->change_dir(); }),
             kit_label("~Файлы"_cpv, 4, 3), pane, status_label_new(*cmd, 4, 13, 50),
             progress_new(*cmd, " Копирование "_cp, 2, 16, 54, 17),
             kit_button(" ~Копировать "_cpv, 34, 6, [cmd](ClientData*, Event&) { cmd->copy(false); }),
             kit_button(" ~Выход      "_cpv, 34, 9, stop_owner_cb));
  cmd->recount();
  return w;
}

// --- Main menu ---

Window* main_menu_new(MenkotProgram& program) {
  // The item callbacks keep this pointer after the function returns, so the program object must
  // outlive the menu.
  MenkotProgram* p = &program;
  std::vector<MenuItem> items;
  items.push_back(catalog_menu_item(p->dir));
  items.push_back({" ~Контрольная сумма МЛ "_cp,
                   [p](ClientData*, Event&) {
                     if (tape_dir_read(p->dir) < 0) return;
                     auto* cmd = new ChecksumDialog(*p);
                     // Comes before the window is built, because the list box is given cmd->lines
                     // as they stand at that moment.
                     cmd->refresh();
                     winstack_exec(window_stack(), checksum_dialog_new(cmd));
                   },
                   false});
  items.push_back({" ~Копировать с МЛ "_cp,
                   [p](ClientData*, Event&) {
                     if (tape_dir_read(p->dir) < 0) return;
                     auto* cmd = new CopyFromTapeDialog(*p);
                     cmd->refresh();
                     winstack_exec(window_stack(), copy_from_dialog_new(cmd));
                   },
                   false});
  items.push_back({" ~Копировать на МЛ "_cp,
                   [p](ClientData*, Event&) {
                     // The PC list is kept between commands, so it is scanned again and its mask
                     // reset to empty before the constructor copies that mask into the input
                     // field.
                     pc_list_scan(*p->files);
                     pc_list_apply_mask(*p->files, "");
                     winstack_exec(window_stack(), copy_to_dialog_new(new CopyToTapeDialog(*p)));
                   },
                   false});
  items.push_back(init_menu_item(p->dir));
  items.push_back({" ~Выход "_cp, stop_cb, false});
  return menu_init(title_init(" Copy "_cpv, kP.menu_hot, kP.menu), 9, 7, kP.menu_hi, kP.menu, kP.menu_hi_hot,
                   kP.menu_hot, FRAME_DOUBLE, std::move(items), false, "Ладор: операции с МЛ"_cp);
}
