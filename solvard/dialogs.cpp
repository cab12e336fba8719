#include "solvard/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/console/conio.h"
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

// Dialogs: black on grey, hot letters yellow; input lines white on blue; buttons on green.
constexpr int kDialog = 0x70, kFrame = 0x7F, kTitle = 0x7E;
constexpr int kLabelHot = 0x7E, kLabel = 0x70;
constexpr int kLineFocused = 0x1F, kLine = 0x30;
constexpr int kChoiceHi = 0x3F, kChoice = 0x70, kChoiceHiHot = 0x3E, kChoiceHot = 0x7E;
constexpr int kButtonFocused = 0x2F, kButton = 0x20, kButtonHot = 0x2E;
constexpr int kList = 0x1F, kListMarked = 0x1E, kListCursor = 0x30, kListMarkedCursor = 0x3E;
constexpr int kScrollBar = 0x13;
constexpr int kProgress = 0x31, kProgressBar = 0x3E;
// The main menu.
constexpr int kMenuHi = 0x20, kMenu = 0x70, kMenuHiHot = 0x24, kMenuHot = 0x74;
// Message boxes: white on red.
constexpr int kBox = 0x4F;

const char* const kConfirmBox[] = {" ~Копировать с подтверждением "_cp};

Label* label(std::string_view text, int col, int row) {
  return label_init(text, col, row, kLabelHot, kLabel);
}

Button* button(std::string_view text, int col, int row, Callback cb) {
  return button_init(text, col, row, kButtonFocused, kButton, kButtonHot, kButtonHot, std::move(cb),
                     nullptr);
}

Window* dialog(ClientData* cmd, std::string_view title, int left, int top, int right, int bottom,
               const char* help_topic) {
  return new Window(cmd, title_init(title, kTitle, kTitle), left, top, right, bottom, kDialog, ' ',
                    FRAME_DOUBLE, kFrame, false, help_topic);
}

// A frameless window of the dialog that the program writes into.
Window* pane(int left, int top, int right, int bottom, int attr) {
  auto* w = new Window(nullptr, nullptr, left, top, right, bottom, attr, ' ', FRAME_NONE, attr, true,
                       nullptr);
  return w;
}

void copy_text(std::vector<char>& field, std::string_view text) {
  const std::size_t n = std::min(text.size(), field.size() - 1);
  std::memcpy(field.data(), text.data(), n);
  field[n] = '\0';
}

void rewind(LabeledTape& tape) { mt_command(*tape.drive, MT_CMD_REWIND, 0); }

// The console window back to the whole screen after a tape operation wrote into a pane.
void whole_screen() { conio::window(1, 1, conio::kCols, conio::kRows); }

// Sets the label's text; draws it once its dialog is on the screen.
void show_label(Label* l, const std::string& text) {
  if (!l) return;
  l->set_text(text);
  if (l->stack() == nullptr) return;
  MouseHidden hidden;
  l->draw();
}

}  // namespace

const char* default_extensions() { return "TXT DOC C H CPP FOR PAS"; }

int split_words(const char** words, char* text, int limit) {
  int n = 0;
  bool in_word = false;
  for (char* p = text; *p != '\0'; ++p) {
    if (*p == ' ') {
      if (in_word) *p = '\0';
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      if (n < limit) words[n++] = p;
    }
  }
  return n;
}

std::string pc_list_line(std::string_view shown_name, std::uint64_t size) {
  const std::size_t dot = shown_name.rfind('.');
  const std::string base(dot == std::string_view::npos ? shown_name : shown_name.substr(0, dot));
  const std::string ext(dot == std::string_view::npos ? std::string_view() : shown_name.substr(dot + 1));
  char sz[24];
  std::snprintf(sz, sizeof sz, "%8llu", static_cast<unsigned long long>(size));
  std::string line = base;
  if (line.size() < 8) line.append(8 - line.size(), ' ');
  line += ' ';
  if (ext.size() < 3) line.append(3 - ext.size(), ' ');
  line += ext;
  line += ' ';
  line += sz;
  return line;
}

std::string catalog_summary(int count, std::uint64_t total) {
  char n[16], t[24];
  std::snprintf(n, sizeof n, "%2d", count);
  std::snprintf(t, sizeof t, "%8llu", static_cast<unsigned long long>(total));
  return std::string(" Всего файлов: "_cpv) + n + std::string(" Длиной: "_cpv) + t +
         std::string(" байт "_cpv);
}

std::string selection_summary(int selected, std::uint64_t total) {
  char n[16], t[24];
  std::snprintf(n, sizeof n, "%3d", selected);
  std::snprintf(t, sizeof t, "%9llu", static_cast<unsigned long long>(total));
  return std::string(" Выбрано файлов: "_cpv) + n + std::string(" общей длиной: "_cpv) + t +
         std::string(" байт"_cpv);
}

void solvard_error(const char* /*operation*/, const char* text) {
  msgbox_show(msgbox_new(title_init(text ? std::string_view(text) : std::string_view(), kBox, kBox),
                         FRAME_DOUBLE, kBox, kBox, kButtonFocused, kButton, kButtonHot, kButtonHot,
                         "Окно сообщения"_cp));
}

// --- Catalogue ---

void CatalogWindow::list_tape() {
  count = 0;
  total = 0;
  int files = 0;
  std::uint64_t bytes = 0;
  tape_catalog(*tape, list_window, files, bytes);
  whole_screen();
  count = files;
  total = bytes;
  summary = catalog_summary(count, total);
  show_label(summary_label, summary);
}

Window* catalog_dialog_new(CatalogWindow* cmd) {
  Window* w = dialog(cmd, " ~Каталог "_cpv, 16, 5, 67, 21, "Каталог МЛ"_cp);
  cmd->list_window = pane(4, 6, 36, 14, kDialog);
  view_set_selectable(*cmd->list_window, false);
  cmd->summary_label = label(std::string(catalog_summary(0, 0).size(), ' '), 4, 16);
  window_add(*w, label("~Файлы"_cpv, 4, 3), label("    ~Имя      ~Длина      ~Дата    "_cpv, 4, 4),
             label(" ───────────────────────────────"_cpv, 4, 5), cmd->list_window,
             cmd->summary_label,
             button(" ~Чтение  "_cpv, 39, 7, [cmd](ClientData*, Event&) { cmd->list_tape(); }),
             button(" ~Выход   "_cpv, 39, 10, stop_owner_cb));
  return w;
}

// --- Copy from tape ---

CopyFromTapeWindow::CopyFromTapeWindow(SolvardProgram& p)
    : TapeActionWindow(p), pc_dir(kDirFieldSize, '\0') {
  std::strcpy(text, "*.*");
  start_dir = dos::getcwd();
  start_shown = dos::linux_name_to_cp866(start_dir);
  copy_text(pc_dir, start_shown);
}

std::string CopyFromTapeWindow::directory() const {
  const std::string typed(pc_dir.data());
  if (typed.empty()) return ".";
  // The directory as first shown is the real one, also when its name has characters the
  // screen cannot show.
  if (typed == start_shown) return start_dir;
  return cp866::to_utf8(typed);
}

void CopyFromTapeWindow::copy() {
  if (progress_window) progress_window->focus();
  tape_copy_from(*tape, text, confirm, directory(), progress_window);
  if (progress_window) progress_window->unfocus();
  whole_screen();
}

Window* copy_from_dialog_new(CopyFromTapeWindow* cmd) {
  Window* w = dialog(cmd, " ~Копировать с МЛ "_cpv, 15, 8, 69, 17, "Копирование с МЛ"_cp);
  cmd->progress_window = new Window(nullptr, title_init(" ~Копирование "_cpv, kTitle, kTitle), 2, 9,
                                    54, 9, kProgress, ' ', FRAME_SINGLE, kFrame, true, nullptr);
  view_set_selectable(*cmd->progress_window, false);
  window_add(*w, label("~Имя ~файла"_cpv, 4, 1), label("~Каталог"_cpv, 24, 1),
             input_init(cmd->text, sizeof cmd->text, 4, 2, 12, kLineFocused, kLine, nullptr, "",
                        nullptr),
             input_init(cmd->pc_dir.data(), static_cast<int>(cmd->pc_dir.size()), 24, 2, 29,
                        kLineFocused, kLine, nullptr, "", nullptr),
             check_init(10, 4, kChoiceHi, kChoice, kChoiceHiHot, kChoiceHot, kConfirmBox, 1,
                        &cmd->confirm),
             cmd->progress_window,
             button(" ~Копирование"_cpv, 11, 6, [cmd](ClientData*, Event&) { cmd->copy(); }),
             button(" ~Выход      "_cpv, 29, 6, stop_owner_cb));
  return w;
}

// --- Copy to tape ---

CopyToTapeWindow::CopyToTapeWindow(SolvardProgram& p)
    : TapeActionWindow(p), list(p.files.get()), pc_dir(kDirFieldSize, '\0') {
  start_dir = dos::getcwd();
  copy_text(pc_dir, pc_list_dir(*list));
  std::strncpy(p.extensions, default_extensions(), sizeof p.extensions - 1);
  p.extensions[sizeof p.extensions - 1] = '\0';
  rebuild();
}

CopyToTapeWindow::~CopyToTapeWindow() { pc_list_chdir(*list, start_dir); }

void CopyToTapeWindow::rebuild() {
  count = pc_list_count(*list);
  const char* const* shown = pc_list_shown(*list);
  const std::uint64_t* sizes = pc_list_sizes(*list);
  program.lines.clear();
  program.line_table.clear();
  for (int i = 0; i < count; ++i) program.lines.push_back(pc_list_line(shown[i], sizes[i]));
  for (const std::string& l : program.lines) program.line_table.push_back(l.c_str());
  if (list_box) {
    list_box->texts = program.line_table.data();
    list_box->marks = pc_list_marks(*list);
    int widest = 1;
    for (const std::string& l : program.lines) widest = std::max(widest, static_cast<int>(l.size()));
    list_box->widest = widest;
  }
}

void CopyToTapeWindow::recount() {
  const std::uint16_t* marks = pc_list_marks(*list);
  const std::uint64_t* sizes = pc_list_sizes(*list);
  selected = 0;
  total = 0;
  for (int i = 0; i < count; ++i) {
    if (marks[i] != 0) continue;
    ++selected;
    total += sizes[i];
  }
  summary = selection_summary(selected, total);
  show_label(summary_label, summary);
}

namespace {

void redraw_list(CopyToTapeWindow& cmd) {
  if (cmd.list_window) {
    MouseHidden hidden;
    cmd.list_window->draw();
  }
  if (Window* top = cmd.list_window ? cmd.list_window->owner : nullptr; top && top->focused)
    top->focused->focus();
}

void notice_truncated(const PcFileList& list) {
  if (pc_list_truncated(list)) error_box(" Файлы ПК "_cp, pc_list_truncated_text());
}

}  // namespace

void CopyToTapeWindow::apply_mask() {
  pc_list_apply_mask(*list, text);
  rebuild();
  recount();
  redraw_list(*this);
}

void CopyToTapeWindow::change_dir() {
  if (pc_list_chdir(*list, std::string(pc_dir.data())) != PC_LIST_OK) {
    error_box(" Каталог "_cp, "        Недопустимое имя каталога        "_cp);
    return;
  }
  rebuild();
  recount();
  redraw_list(*this);
  notice_truncated(*list);
}

void CopyToTapeWindow::copy() {
  recount();
  if (selected == 0) {
    error_box(" Копирование на МЛ "_cp, " Выделите файлы для копирования"_cp);
    return;
  }
  std::memcpy(program.split_copy, program.extensions, sizeof program.split_copy);
  program.split_copy[sizeof program.split_copy - 1] = '\0';
  const int n = split_words(program.words, program.split_copy, kTextWordMax);
  tape_copy_to(*tape, list->cwd, pc_list_names(*list), pc_list_sizes(*list), count,
               pc_list_marks(*list), confirm, program.words, n, progress);
  rewind(*tape);
  whole_screen();
  if (progress) {
    MouseHidden hidden;
    progress_reset(*progress);
    progress->draw();
  }
}

Window* copy_to_dialog_new(CopyToTapeWindow* cmd) {
  Window* w = dialog(cmd, " ~Копировать на МЛ "_cpv, 13, 3, 66, 22, "Копирование на МЛ"_cp);
  cmd->list_window = pane(4, 5, 26, 13, kList);
  cmd->list_box = listbox_init(1, 1, 22, 9, kListMarked, kList, kListCursor, kListMarkedCursor,
                               cmd->program.line_table.data(), pc_list_marks(*cmd->list), &cmd->count,
                               [cmd](ClientData*, Event& ev) {
                                 if ((ev.type == EV_CHAR || ev.type == EV_KEY) && ev.key == CH_ENTER)
                                   cmd->copy();
                                 else
                                   cmd->recount();
                               });
  window_add(*cmd->list_window, cmd->list_box, vscroll_init(23, 1, 9, &cmd->count, kScrollBar));
  cmd->rebuild();
  cmd->summary_label = label(std::string(selection_summary(0, 0).size() + 1, ' '), 4, 15);
  cmd->recount();
  cmd->progress = progress_init(title_init(" Копирование "_cpv, kTitle, kTitle), nullptr, 2, 18, 53, 19,
                                kProgress, ' ', FRAME_SINGLE, kFrame, kProgressBar, true);
  window_add(*w, label("~Шаблон"_cpv, 4, 1), label("~Каталог"_cpv, 23, 1), label("~Файлы"_cpv, 4, 4),
             input_init(cmd->text, 13, 4, 2, 13, kLineFocused, kLine,
                        [cmd](ClientData*, Event&) { cmd->apply_mask(); }, "", nullptr),
             input_init(cmd->pc_dir.data(), static_cast<int>(cmd->pc_dir.size()), 23, 2, 30,
                        kLineFocused, kLine, [cmd](ClientData*, Event&) { cmd->change_dir(); }, "",
                        nullptr),
             cmd->list_window, cmd->summary_label, cmd->progress,
             button(" ~Установки "_cpv, 33, 6,
                    [cmd](ClientData*, Event&) {
                      winstack_exec(window_stack(), settings_dialog_new(cmd));
                    }),
             button(" ~Копировать "_cpv, 33, 9, [cmd](ClientData*, Event&) { cmd->copy(); }),
             button(" ~Выход      "_cpv, 33, 12, stop_owner_cb));
  return w;
}

Window* settings_dialog_new(CopyToTapeWindow* cmd) {
  Window* w = dialog(nullptr, " ~Установка паpаметpов "_cpv, 16, 8, 63, 15, "Копирование на МЛ"_cp);
  window_add(*w, label("~Расшиpения текстовых файлов"_cpv, 4, 2),
             input_init(cmd->program.extensions, kExtensionListSize, 4, 3, 42, kLineFocused, kLine,
                        nullptr, "", nullptr),
             check_init(7, 5, kChoiceHi, kChoice, kChoiceHiHot, kChoiceHot, kConfirmBox, 1,
                        &cmd->confirm),
             button(" ~Выход  "_cpv, 19, 7, stop_owner_cb));
  return w;
}

// --- Initialisation ---

Window* init_dialog_new(SolvardProgram& program) {
  Window* w = dialog(nullptr, " ~Инициализация МЛ "_cpv, 21, 9, 63, 13, "Инициализация МЛ"_cp);
  LabeledTape* tape = &program.tape;
  window_add(*w, label("~Вы хотите выполнить"_cpv, 4, 2), label("  инициализацию МЛ ? "_cpv, 4, 3),
             button(" ~Нет "_cpv, 30, 2, stop_owner_cb),
             button(" ~Да  "_cpv, 30, 4, [tape](ClientData* target, Event& ev) {
               tape_initialize(*tape);
               rewind(*tape);
               stop_owner_cb(target, ev);
             }));
  return w;
}

// --- Main menu ---

Window* main_menu_new(SolvardProgram& program) {
  SolvardProgram* p = &program;
  std::vector<MenuItem> items;
  items.push_back({" ~Каталог "_cp,
                   [p](ClientData*, Event&) {
                     auto* cmd = new CatalogWindow(*p);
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
                     // A fresh look at the directory: files may have come from the tape since.
                     pc_list_scan(*p->files);
                     pc_list_apply_mask(*p->files, "");
                     if (winstack_exec(window_stack(), copy_to_dialog_new(new CopyToTapeWindow(*p))) == 0)
                       notice_truncated(*p->files);
                   },
                   false});
  items.push_back({" ~Инициализация МЛ "_cp,
                   [p](ClientData*, Event&) { winstack_exec(window_stack(), init_dialog_new(*p)); },
                   false});
  items.push_back({" ~Выход "_cp, stop_cb, false});
  return menu_init(title_init("  Copy "_cpv, kMenuHot, kMenu), 9, 7, kMenuHi, kMenu, kMenuHiHot, kMenuHot,
                   FRAME_DOUBLE, std::move(items), false, "Copy VMS: операции с МЛ"_cp);
}
