/*
 * Builds the windows of the labelled-tape program and ties their buttons to the tape commands. The
 * main menu makes a command object on the heap and hands it to a dialog. The controls then edit
 * that object's fields in place, and the button callbacks call its methods. Those methods pass the
 * fields on to tape_catalog, tape_copy_from and tape_copy_to, which work on the one LabeledTape
 * held by the program. Results of the copies are not looked at here, because failures have been
 * shown by the time the calls return.
 */
#include "solvard/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/console/cp866.h"
#include "platform/dos/directory.h"
#include "platform/dos/tape_name.h"
#include "tape/error_routine.h"
#include "toolkit/boxes.h"
#include "toolkit/choice.h"
#include "toolkit/input_line.h"
#include "toolkit/menu.h"
#include "toolkit/scroll_bar.h"
#include "toolkit/window_stack.h"

namespace {

const Palette& kP = kPalette;

void rewind(LabeledTape& tape) { mt_command(*tape.drive, MT_CMD_REWIND, 0); }

}  // namespace

void solvard_error(const char* /*operation*/, const char* text) { kit_message(text); }

// --- Catalogue ---

void CatalogWindow::list_tape() {
  count = 0;
  total = 0;
  int files = 0;
  std::uint64_t bytes = 0;
  // The totals come back in locals, so the summary is made only once the whole tape has been
  // listed. A tape whose volume label can't be read gives 0 files and 0 bytes, and the summary
  // then shows zeros.
  tape_catalog(*tape, CatalogWriter(list_window), files, bytes);
  kit_whole_screen();
  count = files;
  total = bytes;
  summary = catalog_summary(count, total);
  kit_show_label(summary_label, summary);
}

Window* catalog_dialog_new(CatalogWindow* cmd) {
  Window* w = kit_dialog(cmd, " ~Каталог "_cpv, 16, 5, 67, 21, "Каталог МЛ"_cp);
  cmd->list_window = kit_pane(4, 6, 36, 14, kP.dialog);
  view_set_selectable(*cmd->list_window, false);
  // The label starts as blanks of the same length as a summary of zeros, so it has its width
  // before list_tape() fills it.
  cmd->summary_label = kit_label(std::string(catalog_summary(0, 0).size(), ' '), 4, 16);
  window_add(*w, kit_label("~Файлы"_cpv, 4, 3), kit_label("    ~Имя      ~Длина      ~Дата    "_cpv, 4, 4),
             kit_label(" ───────────────────────────────"_cpv, 4, 5), cmd->list_window,
             cmd->summary_label,
             kit_button(" ~Чтение  "_cpv, 39, 7, [cmd](ClientData*, Event&) { cmd->list_tape(); }),
             kit_button(" ~Выход   "_cpv, 39, 10, stop_owner_cb));
  return w;
}

// --- Copy from tape ---

CopyFromTapeWindow::CopyFromTapeWindow(SolvardProgram& p)
    : TapeActionWindow(p), pc_dir(kDirFieldSize, '\0') {
  // The template starts as all files. The field is a fixed array of 18 bytes and its size goes to
  // kit_input, so a longer default needs a larger array.
  std::strcpy(text, "*.*");
  // The directory is kept twice: as the Linux path and as the CP866 text put in the field. CP866
  // can't hold every UTF-8 name, so the path can't always be won back from the text. directory()
  // therefore passes both to dialog_directory along with the field.
  start_dir = dos::getcwd();
  start_shown = dos::linux_name_to_cp866(start_dir);
  set_field(pc_dir, start_shown);
}

std::string CopyFromTapeWindow::directory() const { return dialog_directory(pc_dir, start_dir, start_shown); }

void CopyFromTapeWindow::copy() {
  if (progress_window) progress_window->focus();
  tape_copy_from(*tape, text, confirm, directory(), progress_window);
  if (progress_window) progress_window->unfocus();
  kit_whole_screen();
}

Window* copy_from_dialog_new(CopyFromTapeWindow* cmd) {
  Window* w = kit_dialog(cmd, " ~Копировать с МЛ "_cpv, 15, 8, 69, 17, "Копирование с МЛ"_cp);
  cmd->progress_window = new Window(nullptr, title_init(" ~Копирование "_cpv, kP.title, kP.title), 2, 9,
                                    54, 9, kP.progress, ' ', FRAME_SINGLE, kP.frame, true, nullptr);
  view_set_selectable(*cmd->progress_window, false);
  // The input lines write straight into cmd->text and cmd->pc_dir. pc_dir has its full size from
  // the constructor and must not be resized while the dialog is open, or the control would be left
  // with a stale pointer.
  window_add(*w, kit_label("~Имя ~файла"_cpv, 4, 1), kit_label("~Каталог"_cpv, 24, 1),
             kit_input(cmd->text, sizeof cmd->text, 4, 2, 12),
             kit_input(cmd->pc_dir.data(), static_cast<int>(cmd->pc_dir.size()), 24, 2, 29),
             kit_check(10, 4, confirm_check_texts(), 1, &cmd->confirm),
             cmd->progress_window,
             kit_button(" ~Копирование"_cpv, 11, 6, [cmd](ClientData*, Event&) { cmd->copy(); }),
             kit_button(" ~Выход      "_cpv, 29, 6, stop_owner_cb));
  return w;
}

// --- Copy to tape ---

CopyToTapeWindow::CopyToTapeWindow(SolvardProgram& p)
    : TapeActionWindow(p), panel(*p.files, p.list_lines) {
  // The extension table belongs to the program and outlives this dialog, so it is reset each time
  // the dialog is made. Changes from the settings dialog don't carry over to the next opening.
  p.extensions.reset();
}

void CopyToTapeWindow::copy() {
  // The count is refreshed before it is tested, so the test goes by the marks in the list as they
  // are now.
  panel.recount();
  if (panel.selected == 0) {
    error_box(" Копирование на МЛ "_cp, " Выделите файлы для копирования"_cp);
    return;
  }
  // The extension words are edited as text in the settings dialog. They must be split before
  // files11_prepare asks the table whether a name is text, or the choice of 'D' or 'F' would go by
  // the old words.
  program.extensions.split();
  std::vector<PcFileToCopy> files = panel.selection();
  for (PcFileToCopy& f : files) files11_prepare(f, program.extensions);
  tape_copy_to(*tape, files, confirm, progress);
  // tape_copy_to leaves the tape where it stopped, after a failure too, so the rewind is done here
  // whatever it returned.
  rewind(*tape);
  kit_after_operation(progress);
}

Window* copy_to_dialog_new(CopyToTapeWindow* cmd) {
  Window* w = kit_dialog(cmd, " ~Копировать на МЛ "_cpv, 13, 3, 66, 22, "Копирование на МЛ"_cp);
  PcListPanel& panel = cmd->panel;
  Window* list = panel.list_pane(4, 5, 26, 13, [cmd](ClientData*, Event&) { cmd->copy(); });
  Label* summary = panel.summary_line(4, 15);
  cmd->progress = progress_init(title_init(" Копирование "_cpv, kP.title, kP.title), nullptr, 2, 18, 53, 19,
                                kP.progress, ' ', FRAME_SINGLE, kP.frame, kP.progress_bar, true);
  window_add(*w, kit_label("~Шаблон"_cpv, 4, 1), kit_label("~Каталог"_cpv, 23, 1), kit_label("~Файлы"_cpv, 4, 4),
             panel.mask_input(4, 2, 13), panel.dir_input(23, 2, 30), list, summary, cmd->progress,
             kit_button(" ~Установки "_cpv, 33, 6,
                    [cmd](ClientData*, Event&) {
                      // Opened on top of the copy dialog: it edits this cmd's confirm word and the
                      // program's extension table, so cmd must stay alive until it closes.
                      winstack_exec(window_stack(), settings_dialog_new(cmd));
                    }),
             kit_button(" ~Копировать "_cpv, 33, 9, [cmd](ClientData*, Event&) { cmd->copy(); }),
             kit_button(" ~Выход      "_cpv, 33, 12, stop_owner_cb));
  return w;
}

Window* settings_dialog_new(CopyToTapeWindow* cmd) {
  return text_extension_dialog_new(cmd->program.extensions, &cmd->confirm, "Копирование на МЛ"_cp);
}

// --- Initialisation ---

Window* init_dialog_new(SolvardProgram& program) {
  // The callback runs after this function has returned. It therefore captures the pointer by
  // value, and the program object it points into must outlive the dialog.
  LabeledTape* tape = &program.tape;
  return init_question_new([tape] {
    tape_initialize(*tape);
    rewind(*tape);
  });
}

// --- Main menu ---

Window* main_menu_new(SolvardProgram& program) {
  // The menu callbacks outlive this call as well, so they copy this pointer and don't refer to the
  // parameter.
  SolvardProgram* p = &program;
  std::vector<MenuItem> items;
  items.push_back({" ~Каталог "_cp,
                   [p](ClientData*, Event&) {
                     auto* cmd = new CatalogWindow(*p);
                     // The dialog has to be in place before its list is filled. The window owns
                     // cmd, so cmd is touched again only when winstack_exec gives 0.
                     if (winstack_exec(window_stack(), catalog_dialog_new(cmd)) == 0) cmd->list_tape();
                   },
                   false});
  items.push_back({" ~Копировать с МЛ "_cp,
                   [p](ClientData*, Event&) {
                     winstack_exec(window_stack(), copy_from_dialog_new(new CopyFromTapeWindow(*p)));
                   },
                   false});
  items.push_back({" ~Копировать на МЛ "_cp,
                   [p](ClientData*, Event&) {
                     // The dialog is passed as a factory. The command object, and with it the
                     // reset of the extension table, comes into being only when
                     // pc_list_copy_to_dialog calls it.
                     pc_list_copy_to_dialog(*p->files, [p] { return copy_to_dialog_new(new CopyToTapeWindow(*p)); });
                   },
                   false});
  items.push_back({" ~Инициализация МЛ "_cp,
                   [p](ClientData*, Event&) { winstack_exec(window_stack(), init_dialog_new(*p)); },
                   false});
  items.push_back({" ~Выход "_cp, stop_cb, false});
  return menu_init(title_init("  Copy "_cpv, kP.menu_hot, kP.menu), 9, 7, kP.menu_hi, kP.menu, kP.menu_hi_hot, kP.menu_hot,
                   FRAME_DOUBLE, std::move(items), false, "Copy VMS: операции с МЛ"_cp);
}
