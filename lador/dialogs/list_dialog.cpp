/*
 * Builds list dialogs over tape file entries and, on top of them, the catalogue and the
 * initialisation of a tape. The list pane, template field, status label and progress bar are made
 * from the fields of one ListDialog and keep pointers into it, so it must live as long as they are
 * in use. When the directory is read again, `refresh` takes over its lines, count and entries, and
 * `redraw_list` passes the lines to the list box. In the mark array 0 means selected and 1 not
 * selected.
 */
#include "lador/dialogs/list_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/console/cp866.h"
#include "platform/dos/directory.h"
#include "platform/dos/tape_name.h"
#include "tape/error_routine.h"
#include "tape/mt_driver.h"
#include "tape/strings.h"
#include "toolkit/catalog_writer.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/scroll_bar.h"
#include "toolkit/window_stack.h"

namespace {

const Palette& kP = kPalette;

// A template word cut to `width` characters.
void take_word(char* dest, const char* word, int width) {
  // `dest` needs width + 1 bytes; a longer word is cut, so "ABC" as an ID becomes "AB".
  const std::size_t n = std::min<std::size_t>(std::strlen(word), static_cast<std::size_t>(width));
  std::memcpy(dest, word, n);
  dest[n] = '\0';
}

}  // namespace

// Everything starts unselected. The array gets its full size here, because the list box is later
// given a pointer to its data; a negative capacity counts as 0.
ListDialog::ListDialog(int capacity) : marks(static_cast<std::size_t>(std::max(capacity, 0)), 1) {}

void ListDialog::clear_marks() { std::fill(marks.begin(), marks.end(), 1); }

int ListDialog::marked_count() const {
  int n = 0;
  // Bounded by both values, because the list may hold more entries than there are marks.
  for (int i = 0; i < count && i < capacity(); ++i)
    if (marks[static_cast<std::size_t>(i)] == 0) ++n;
  return n;
}

void ListDialog::show_status(const std::string& text) {
  status = text;
  kit_show_label(status_label, status);
}

// Can be called at any time: without a pane it does nothing, and with a pane that is not on the
// window stack it only updates the list box's lines.
void ListDialog::redraw_list() {
  if (!list_window) return;
  if (list_box) list_box->texts = lines;
  if (list_window->stack() == nullptr) return;
  {
    // The inner block ends the life of `hidden` as soon as the pane is drawn, before the focus is
    // restored.
    MouseHidden hidden;
    list_window->draw();
  }
  // Drawing the pane is followed by focusing the owner's current control again, so that input
  // stays where the user was.
  if (Window* top = list_window->owner; top && top->focused) top->focused->focus();
}

// Sets every mark anew, so marks made by hand are lost. Missing words become "*": "AB" alone
// selects all files with the ID AB. An empty template clears the selection. The result is the
// number of words, not of matching files.
int match_template(ListDialog& d) {
  char text[kTemplateSize];
  // Split from a copy, so the text in the input field stays as typed.
  std::memcpy(text, d.tmpl, sizeof text);
  text[kTemplateSize - 1] = '\0';
  const char* words[3] = {};
  const int n = std::min(split_words(words, text, 3), 3);
  if (n == 0) {
    d.clear_marks();
    return 0;
  }
  take_word(d.tmpl_id, words[0], 2);
  take_word(d.tmpl_name1, n >= 2 ? words[1] : "*", 6);
  take_word(d.tmpl_name2, n >= 3 ? words[2] : "*", 6);
  for (int i = 0; i < d.count && i < d.capacity(); ++i) {
    const FileEntry& e = d.entries[i];
    // A mismatch of 0 means the pattern fits; ID and both names must all fit.
    const bool match = wildcard_mismatch(e.id, d.tmpl_id) == 0 &&
                       wildcard_mismatch(e.name1, d.tmpl_name1) == 0 &&
                       wildcard_mismatch(e.name2, d.tmpl_name2) == 0;
    d.marks[static_cast<std::size_t>(i)] = match ? 0 : 1;
  }
  return n;
}

// --- Pieces ---

Window* list_pane_new(ListDialog& d, int left, int top, int right, int bottom, bool with_marks,
                      std::function<void()> on_enter, std::function<void()> on_mark) {
  // The last column belongs to the scroll bar: columns 4 to 27 make a width of 24, of which the
  // list box gets 23.
  const int width = right - left + 1;
  const int rows = bottom - top + 1;
  d.list_window = kit_pane(left, top, right, bottom, kP.list);
  d.list_box = listbox_init(1, 1, width - 1, rows, kP.list_marked, kP.list, kP.list_cursor,
                            kP.list_marked_cursor, d.lines, with_marks ? d.marks.data() : nullptr,
                            &d.count,
                            [on_enter, on_mark](ClientData*, Event& ev) {
                              // Enter goes to `on_enter` alone, and without a handler it does
                              // nothing; every other event that reaches this callback is reported
                              // as a change of marks.
                              if ((ev.type == EV_CHAR || ev.type == EV_KEY) && ev.key == CH_ENTER) {
                                if (on_enter) on_enter();
                              } else if (on_mark) {
                                on_mark();
                              }
                            });
  window_add(*d.list_window, d.list_box, vscroll_init(width, 1, rows, &d.count, kP.scroll_bar));
  return d.list_window;
}

Label* status_label_new(ListDialog& d, int col, int row, int width) {
  d.status_label = kit_label(std::string(static_cast<std::size_t>(width), ' '), col, row);
  // Shows a status set before the label existed, as CatalogDialog::refresh does.
  if (!d.status.empty()) d.status_label->set_text(d.status);
  return d.status_label;
}

InputLine* template_field_new(ListDialog& d, int col, int row, std::function<void()> after) {
  ListDialog* p = &d;
  return kit_input(d.tmpl, kTemplateSize, col, row, kTemplateSize - 1,
                   [p, after](ClientData*, Event&) {
                     // The marks are set before the list is drawn, and `after` runs last, so it
                     // already sees the new selection.
                     match_template(*p);
                     p->redraw_list();
                     if (after) after();
                   });
}

ProgressBar* progress_new(ListDialog& d, const char* title, int left, int top, int right, int bottom) {
  d.progress = progress_init(title_init(title, kP.title, kP.title), nullptr, left, top, right, bottom,
                             kP.progress, ' ', FRAME_SINGLE, kP.frame, kP.progress_bar, true);
  return d.progress;
}

void after_tape_operation(ListDialog& d) { kit_after_operation(d.progress); }

void ListDialog::target_from_cwd() {
  start_dir = dos::getcwd();
  start_shown = dos::linux_name_to_cp866(start_dir);
  // The field is brought to its full size, filled with NULs, before the text goes in, so nothing
  // of an earlier path remains.
  target_dir.assign(kLadorDirFieldSize, '\0');
  set_field(target_dir, start_shown);
}

std::string ListDialog::target() const { return dialog_directory(target_dir, start_dir, start_shown); }

// --- Catalogue ---

std::string checksum_status(std::uint16_t total, bool valid) {
  char t[16];
  if (valid) {
    std::snprintf(t, sizeof t, "%5u", static_cast<unsigned>(total));
  } else {
    // The question mark is set in the same 5 columns as a number, so the line keeps its length
    // whether or not the total is valid.
    std::snprintf(t, sizeof t, "%5s", "?");
  }
  return std::string(" Общая контрольная сумма: "_cpv) + t;
}

void DirectoryListDialog::refresh() {
  lines = dir.lines;
  count = dir.count;
  entries = dir.entries;
}

// `refresh` must come before the matching, which walks `count` and `entries`. The template is
// applied again because the old marks belong to the former list.
void DirectoryListDialog::reread() {
  tape_dir_read(dir);
  refresh();
  match_template(*this);
  redraw_list();
}

CatalogDialog::CatalogDialog(TapeDirectory& directory, int capacity) : ListDialog(capacity), dir(directory) {}

void CatalogDialog::refresh() {
  lines = dir.lines;
  count = dir.count;
  entries = dir.entries;
  total_bytes = dir.total_bytes;
  status = catalog_summary(count, total_bytes);
}

void CatalogDialog::reread() {
  tape_dir_read(dir);
  refresh();
  redraw_list();
  show_status(status);
}

void catalog_dialog_run(TapeDirectory& dir, int capacity, const char* help_topic) {
  // Read before any window is made, so a failed read opens no dialog.
  if (tape_dir_read(dir) < 0) return;
  auto* cmd = new CatalogDialog(dir, capacity);
  // Must precede the building of the pane and the label, which take the lines and the status text
  // from `cmd`.
  cmd->refresh();
  Window* w = kit_dialog(cmd, " ~Каталог МЛ "_cpv, 21, 5, 67, 21, help_topic);
  window_add(*w, list_pane_new(*cmd, 4, 3, 27, 14, false), status_label_new(*cmd, 4, 16, 40),
             kit_label("~Файлы"_cpv, 4, 2),
             kit_button(" ~Чтение      "_cpv, 31, 7, [cmd](ClientData*, Event&) { cmd->reread(); }),
             kit_button(" ~Выход      "_cpv, 31, 10, stop_owner_cb));
  winstack_exec(window_stack(), w);
}

// --- Initialisation ---

int initialise_tape(TapeDirectory& dir) {
  int r = mt_command(*dir.drive, MT_CMD_REWIND, 1);
  if (r < 0) {
    error_box(" Инициализация МЛ "_cp, mt_error_text(*dir.drive, r));
    return -1;
  }
  tape_dir_clear(dir);
  // The tape is finished only if the empty directory was written; otherwise the result is -1 at
  // once.
  const int result = tape_dir_write(dir) < 0 ? -1 : tape_dir_finish(dir);
  mt_command(*dir.drive, MT_CMD_REWIND, 1);
  return result;
}

Window* init_dialog_new(TapeDirectory& dir, const char* help_topic) {
  Window* w = kit_dialog(nullptr, " ~Инициализация МЛ "_cpv, 21, 9, 63, 13, help_topic);
  TapeDirectory* d = &dir;
  window_add(*w, kit_label("~Вы хотите выполнить"_cpv, 4, 2), kit_label("  инициализацию МЛ ? "_cpv, 4, 4),
             kit_button(" ~Нет "_cpv, 30, 2, stop_owner_cb),
             kit_button(" ~Да  "_cpv, 30, 4, [d](ClientData* target, Event& ev) {
               // The dialog closes only after success; on a failure it stays open, and the user
               // can try again or leave with the other button.
               if (initialise_tape(*d) > 0) stop_owner_cb(target, ev);
             }));
  return w;
}

MenuItem catalog_menu_item(TapeDirectory& dir) {
  // The menu action keeps this pointer, so `dir` must outlive the menu.
  TapeDirectory* d = &dir;
  return {" ~Каталог МЛ "_cp,
          [d](ClientData*, Event&) { catalog_dialog_run(*d, kTapeDirMax, "Ладор: каталог МЛ"_cp); }, false};
}

MenuItem init_menu_item(TapeDirectory& dir) {
  TapeDirectory* d = &dir;
  return {" ~Инициализация МЛ "_cp,
          [d](ClientData*, Event&) {
            winstack_exec(window_stack(), init_dialog_new(*d, "Ладор: инициализация МЛ"_cp));
          },
          false};
}
