/*
 * Builds the main menu and the dialogs, and holds the code that their buttons run. A menu choice
 * makes a new command object over the shared OrselProgram, a window is built around it, and
 * winstack_exec runs that window. The input lines edit the command's own buffers, which read() and
 * copy() then hand to the ss_ functions. Results come back through callbacks into labels, the list
 * pane or the progress bar, and the tape is rewound once the work on it is done.
 */
#include "orsel/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lador/dialogs/list_dialog.h"
#include "lador/pc_list_panel.h"
#include "toolkit/catalog_writer.h"
#include "orsel/backup/vms_time.h"
#include "platform/console/cp866.h"
#include "platform/dos/directory.h"
#include "platform/dos/tape_name.h"
#include "tape/error_routine.h"
#include "tape/names.h"
#include "toolkit/boxes.h"
#include "toolkit/choice.h"
#include "toolkit/input_line.h"
#include "toolkit/menu.h"
#include "toolkit/screen.h"
#include "toolkit/window_stack.h"

namespace {

const Palette& kP = kPalette;

void rewind(OrselProgram& p) { mt_command(*p.save_set.drive, MT_CMD_REWIND, 0); }

// An input line whose typed letters become upper case.
InputLine* upper_input(char* buffer, int size, int col, int row, int width) {
  return input_init(buffer, size, col, row, width, kP.line_focused, kP.line, nullptr, "", nullptr, CASE_UPPER);
}

// A text from tape for a label of `width` cells: controls shown as '?', blanks after it, and a
// '~' shown as it is.
std::string label_text(std::string_view text, std::size_t width) {
  // Cutting and padding come before hot_literal, so that the width counts the characters to be
  // shown and not what marks a '~' as plain text.
  std::string s = shown_tape_text(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return hot_literal(s);
}

// The place of a text in these arrays is the index of its option: copy() reads from_options and
// to_options by the same numbers, so a new entry must keep the order. For kTextCodes the index
// itself is the value of text_code.
const char* const kTextCodes[] = {" ~Не пpеобpазовывать "_cp, " ~8 битовая кодиpовка "_cp};
const char* const kFromOptions[] = {" ~Копировать с подтверждением "_cp, " ~Создание подкаталогов "_cp};
const char* const kToOptions[] = {" ~Копировать с подтверждением "_cp, " ~Копиpовать подкаталоги "_cp,
                                  " ~Подсчет CRC блоков "_cp};

// Where each summary value stands in the inner window (row, column) and how wide it may be.
struct ValueSpot { int row, col, width; };
// Entries run in the order of the names in summary_dialog_new and of the texts in show(). The
// command line, entry 2, stands on row 4 below its caption on row 3, which gives it 46 cells; the
// others stand beside their captions.
constexpr ValueSpot kSpots[7] = {{1, 26, 30}, {2, 27, 17}, {4, 4, 46}, {5, 21, 30},
                                 {6, 14, 30}, {7, 18, 30}, {8, 19, 30}};

}  // namespace

// The operation is ignored, which is why main can pass a null pointer for it.
void orsel_error(const char* /*operation*/, const char* text) { kit_message(text); }

// The minimum field widths keep the line the same length up to 9999 files and 99999999 bytes.
// list_dialog_new relies on this when it sizes the empty label from list_totals(0, 0); larger
// numbers make the line longer.
std::string list_totals(int count, std::uint64_t total) {
  char n[16], t[24];
  std::snprintf(n, sizeof n, "%4d", count);
  std::snprintf(t, sizeof t, "%8llu", static_cast<unsigned long long>(total));
  return std::string("   Всего файлов: "_cpv) + n + std::string(" Общей длиной: "_cpv) + t +
         std::string("  байт   "_cpv);
}

// --- Summary ---

void SummaryCommand::clear() {
  // Blanks of the full width are written so that nothing of a longer earlier value stays on the
  // screen.
  for (int i = 0; i < 7; ++i) kit_show_label(values[i], std::string(static_cast<std::size_t>(kSpots[i].width), ' '));
}

void SummaryCommand::show(const vmsbackup::SummaryInfo& s) {
  std::string date;
  // A summary without a date leaves the text empty, and label_text turns it into blanks.
  if (s.date) {
    const vmsbackup::VmsTm t = vmsbackup::vms_time_to_tm(*s.date);
    date = vmsbackup::vms_date_text(t) + " " + vmsbackup::vms_hour_text(t);
  }
  const std::string texts[7] = {s.set_name, date, s.command, s.user, s.os_version, s.backup_version, s.device};
  for (int i = 0; i < 7; ++i) {
    kit_show_label(values[i], label_text(texts[i], static_cast<std::size_t>(kSpots[i].width)));
  }
}

void SummaryCommand::read() {
  // The scan calls clear() for each matching set before reading its first block, and show() once
  // the summary is parsed. With a pattern such as "*.*" the values are therefore replaced set by
  // set and the last one stays; a set whose summary cannot be read leaves the fields blank.
  ss_summary_scan(program.save_set, set_pattern, [this] { clear(); },
                  [this](const vmsbackup::SummaryInfo& s) { show(s); });
  rewind(program);
  kit_whole_screen();
}

Window* summary_dialog_new(SummaryCommand* cmd) {
  Window* w = kit_dialog(cmd, " ~Backup сводка "_cpv, 8, 4, 72, 18, "Backup VMS: операции с МЛ"_cp);
  cmd->inner = new Window(nullptr, title_init(" Сводка "_cpv, kP.title, kP.title), 2, 3, 62, 10, kP.dialog, ' ',
                          FRAME_SINGLE, kP.frame, true, nullptr);
  view_set_selectable(*cmd->inner, false);
  const char* const names[7] = {" ~Имя набора сохранения:"_cp, " ~Дата и вpемя записи:"_cp, " ~Командная строка:"_cp,
                                " ~Имя пользователя:"_cp, " ~Версия ОС:"_cp, " ~Версия BACKUP:"_cp,
                                " ~Имя устройства:"_cp};
  const int rows[7] = {1, 2, 3, 5, 6, 7, 8};
  for (int i = 0; i < 7; ++i) {
    window_add(*cmd->inner, kit_label(names[i], 1, rows[i]));
    cmd->values[i] = kit_label(std::string(static_cast<std::size_t>(kSpots[i].width), ' '), kSpots[i].col, kSpots[i].row);
    window_add(*cmd->inner, cmd->values[i]);
  }
  window_add(*w, kit_label("~Набор сохранения"_cpv, 3, 1), upper_input(cmd->set_pattern, sizeof cmd->set_pattern, 22, 1, 20),
             cmd->inner,
             kit_button(" ~Чтение  "_cpv, 14, 13, [cmd](ClientData*, Event&) { cmd->read(); }),
             kit_button(" ~Выход   "_cpv, 36, 13, stop_owner_cb));
  return w;
}

// --- File list ---

void ListCommand::read() {
  CatalogWriter out(list);
  out.begin();
  // ss_list_files zeroes count and total first, so a second reading does not add to the first.
  // After a failure they cover the files listed up to then. The total is in bytes of whole used
  // blocks: a file of 3 blocks adds 1536.
  ss_list_files(program.save_set, set_pattern, file_pattern, [&out](const std::string& l) { out.line(l); }, count,
                total);
  rewind(program);
  kit_whole_screen();
  totals_text = list_totals(count, total);
  kit_show_label(totals, totals_text);
}

Window* list_dialog_new(ListCommand* cmd) {
  Window* w = kit_dialog(cmd, " ~Список файлов "_cpv, 5, 2, 75, 24, "Backup VMS: операции с МЛ"_cp);
  cmd->list = kit_pane(3, 5, 65, 16, kP.dialog);
  view_set_selectable(*cmd->list, false);
  cmd->totals = kit_label(std::string(list_totals(0, 0).size(), ' '), 3, 18);
  window_add(*w, kit_label("~Набор"_cpv, 3, 1), upper_input(cmd->set_pattern, sizeof cmd->set_pattern, 10, 1, 18),
             kit_label("~Файл"_cpv, 31, 1), upper_input(cmd->file_pattern, 129, 37, 1, 28),
             kit_label("           ~Имя файла              ~Длина     ~Дата    ~Вpемя     "_cpv, 1, 3),
             kit_label(" ─────────────────────────────────────────────────────────────"_cpv, 3, 4), cmd->list,
             cmd->totals, kit_button(" ~Чтение  "_cpv, 16, 20, [cmd](ClientData*, Event&) { cmd->read(); }),
             kit_button(" ~Выход   "_cpv, 40, 20, stop_owner_cb));
  return w;
}

// --- Copies ---

CopyCommand::CopyCommand(OrselProgram& p, bool to) : SaveSetCommand(p), to_tape(to), pc_dir(kDirFieldSize, '\0') {
  // A set to be written has no default name and must be typed, while reading starts with all sets.
  // PC files carry no version number, so only the pattern for reading has a ';' part.
  std::strcpy(set_pattern, to_tape ? "" : "*.*");
  std::strcpy(file_pattern, to_tape ? "*.*" : "*.*;*");
  // The text code starts afresh with each copy dialog, and the extension list with each copy to
  // tape; the ticked options in OrselProgram keep their state from one dialog to the next.
  p.text_code = 0;
  if (to_tape) p.extensions.reset();
  start_dir = dos::getcwd();
  start_shown = dos::linux_name_to_cp866(start_dir);
  // Strictly less, so that at least one of the zero bytes pc_dir was filled with remains as the
  // terminator. A longer path is not cut, as that would name another directory: the field stays
  // empty after the message.
  if (start_shown.size() < pc_dir.size()) {
    std::memcpy(pc_dir.data(), start_shown.data(), start_shown.size());
  } else {
    error_box(" Копирование "_cp, " Слишком длинное имя каталога "_cp);
  }
}

std::string CopyCommand::directory() const { return dialog_directory(pc_dir, start_dir, start_shown); }

void CopyCommand::copy() {
  OrselProgram& p = program;
  // The save set only borrows the bar, which belongs to this dialog. Each way out of copy() must
  // set the pointer back to null, or a later operation would draw into a window that is gone.
  p.save_set.progress = progress;
  if (to_tape) {
    std::string name(set_pattern);
    // True for an empty name as well as for one of blanks only; the tape has not been touched yet.
    if (name.find_first_not_of(' ') == std::string::npos) {
      error_box(" Копирование на МЛ "_cp, " Введите имя набоpа сохpанения !!! "_cp);
      p.save_set.progress = nullptr;
      return;
    }
    CopyToOptions o;
    // An option word of 0 means ticked, hence the comparisons. The starting values {1, 1, 0} give
    // no confirmation, no subdirectories and block CRC on.
    o.confirm = p.to_options[0] == 0;
    o.subdirs = p.to_options[1] == 0;
    o.crc = p.to_options[2] == 0;
    o.eight_bit = p.text_code;
    // The words are made from the edited text only now, so changes from the settings dialog count
    // for this copy.
    p.extensions.split();
    for (int i = 0; i < p.extensions.count; ++i) o.text_exts.emplace_back(p.extensions.words[i]);
    ss_copy_to_tape(p.save_set, directory(), name, file_pattern, o);
  } else {
    CopyFromOptions o;
    o.confirm = p.from_options[0] == 0;
    o.make_dirs = p.from_options[1] == 0;
    o.eight_bit = p.text_code;
    ss_copy_from_tape(p.save_set, set_pattern, file_pattern, o, directory());
  }
  p.save_set.progress = nullptr;
  rewind(p);
  kit_after_operation(progress);
}

Window* copy_dialog_new(CopyCommand* cmd) {
  Window* w = kit_dialog(cmd, cmd->to_tape ? " ~Копировать на МЛ "_cpv : " ~Копировать с МЛ "_cpv, 8, 4, 72, 19,
                         "Backup VMS: копиpование"_cp);
  // Kept in the command because copy() needs the bar long after this function has returned.
  cmd->progress = progress_init(title_init(" Копирование "_cpv, kP.title, kP.title), nullptr, 2, 8, 62, 9, kP.progress,
                                ' ', FRAME_SINGLE, kP.frame, kP.progress_bar, true);
  window_add(*w, kit_label("~Имя набора "_cpv, 3, 1), kit_label("~Имя файла"_cpv, 3, 3), kit_label("~Каталог"_cpv, 3, 5),
             upper_input(cmd->set_pattern, cmd->to_tape ? 18 : 33, 16, 1, 20),
             upper_input(cmd->file_pattern, sizeof cmd->file_pattern, 16, 3, 30),
             kit_input(cmd->pc_dir.data(), static_cast<int>(cmd->pc_dir.size()), 16, 5, 44), cmd->progress,
             kit_button(" ~Копирование"_cpv, 5, 12, [cmd](ClientData*, Event&) { cmd->copy(); }),
             kit_button(" ~Установки"_cpv, 24, 12,
                        [cmd](ClientData*, Event&) { winstack_exec(window_stack(), settings_dialog_new(cmd)); }),
             kit_button(" ~Выход    "_cpv, 42, 12, stop_owner_cb));
  return w;
}

// The controls are bound straight to the fields of OrselProgram, and the only button closes the
// window, so there is no step that confirms or undoes a change.
Window* settings_dialog_new(CopyCommand* cmd) {
  OrselProgram& p = cmd->program;
  if (!cmd->to_tape) {
    // No client data is given: the window stack deletes it with the window, and cmd still belongs
    // to the copy dialog underneath.
    Window* w = kit_dialog(nullptr, " ~Установка паpаметpов "_cpv, 20, 7, 60, 18, "Backup VMS: установка паpаметpов"_cp);
    window_add(*w, kit_radio(4, 1, kTextCodes, 2, &p.text_code), kit_check(4, 4, kFromOptions, 2, p.from_options),
               kit_button(" ~Выход  "_cpv, 15, 8, stop_owner_cb));
    return w;
  }
  Window* w = kit_dialog(nullptr, " ~Установка паpаметpов "_cpv, 15, 4, 65, 19, "Backup VMS: установка паpаметpов"_cp);
  window_add(*w, kit_label("~Расшиpения текстовых файлов"_cpv, 3, 1),
             kit_input(p.extensions.text, kExtensionListSize, 3, 2, 44), kit_radio(4, 4, kTextCodes, 2, &p.text_code),
             kit_check(4, 7, kToOptions, 3, p.to_options), kit_button(" ~Выход  "_cpv, 18, 12, stop_owner_cb));
  return w;
}

// --- Main menu ---

Window* main_menu_new(OrselProgram& program) {
  // The callbacks run after this function has returned, so they copy a pointer to the program,
  // which main keeps for the whole run.
  OrselProgram* p = &program;
  std::vector<MenuItem> items;
  items.push_back({" ~Backup сводка "_cp,
                   [p](ClientData*, Event&) { winstack_exec(window_stack(), summary_dialog_new(new SummaryCommand(*p))); },
                   false});
  items.push_back({" ~Список файлов "_cp,
                   [p](ClientData*, Event&) { winstack_exec(window_stack(), list_dialog_new(new ListCommand(*p))); },
                   false});
  items.push_back({" ~Копировать с МЛ "_cp,
                   [p](ClientData*, Event&) {
                     rewind(*p);
                     winstack_exec(window_stack(), copy_dialog_new(new CopyCommand(*p, false)));
                   },
                   false});
  items.push_back({" ~Копировать на МЛ "_cp,
                   [p](ClientData*, Event&) {
                     rewind(*p);
                     winstack_exec(window_stack(), copy_dialog_new(new CopyCommand(*p, true)));
                   },
                   false});
  items.push_back({" ~Инициализация МЛ "_cp,
                   [p](ClientData*, Event&) {
                     // Choosing the item only opens a question. The writing of the empty volume is
                     // in the callback handed to that window, followed by a rewind.
                     winstack_exec(window_stack(), init_question_new([p] {
                                     ss_init_tape(p->save_set);
                                     rewind(*p);
                                   }));
                   },
                   false});
  items.push_back({" ~Выход "_cp, stop_cb, false});
  return menu_init(title_init("  BACKUP "_cpv, kP.menu_hot, kP.menu), 9, 7, kP.menu_hi, kP.menu, kP.menu_hi_hot,
                   kP.menu_hot, FRAME_DOUBLE, std::move(items), false, "Backup VMS: операции с МЛ"_cp);
}
