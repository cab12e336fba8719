/*
 * Runs an interactive tape program from a descriptor: it sets up the transfer buffer, the tape
 * tool and the PC file list, shows the main menu and frees everything at the end. A menu callback
 * makes a command object and hands it to a dialog builder, which ties input fields and buttons to
 * the command's members. A button or field callback then passes those members to the descriptor's
 * tape operation and shows the outcome in the same dialog. The commands share one tool, and the
 * copies to tape one file list, so both must exist before the menu opens.
 */
#include "tivra/core/tool_program.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/console/cp866.h"
#include "platform/dos/directory.h"
#include "platform/dos/tape_name.h"
#include "platform/input/keyboard.h"
#include "tape/error_routine.h"
#include "toolkit/boxes.h"
#include "toolkit/catalog_writer.h"
#include "toolkit/choice.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/input_line.h"
#include "toolkit/menu.h"
#include "toolkit/scroll_bar.h"
#include "toolkit/window_stack.h"

namespace {

// The dialogs' colours.
constexpr Palette kToolPalette = [] {
  Palette p;
  p.label_hot = 0x7E;
  p.label = 0x7F;
  p.line_focused = 0x1F;
  p.line = 0x1F;
  p.choice_hi = 0x3F;
  p.choice = 0x30;
  p.choice_hi_hot = 0x3E;
  p.choice_hot = 0x3E;
  p.button_focused = 0x2F;
  p.button = 0x20;
  p.button_hot = 0x2E;
  p.list = 0x31;
  p.list_marked = 0x3E;
  p.list_cursor = 0x1F;
  p.list_marked_cursor = 0x1E;
  p.progress = 0x31;
  return p;
}();
// The tool's colours with other colours for the labels.
constexpr Palette with_labels(int hot, int plain) {
  // Starts from a full copy of the tool's palette, so a colour changed there also reaches the
  // palettes derived here, except for the two label colours.
  Palette p = kToolPalette;
  p.label_hot = hot;
  p.label = plain;
  return p;
}
// The plain colour equals kListAttr, so column headings blend with the list pane below them.
constexpr Palette kHeaderPalette = with_labels(0x3E, 0x30);
// Hot and plain are the same here, so a marked letter in a totals line does not stand out.
constexpr Palette kTotalsPalette = with_labels(0x13, 0x13);
constexpr Palette kExtraPalette = with_labels(0x74, 0x70);
// The copy-to-tape list has the tool's list colours and its totals line those of the others.
constexpr const Palette& kCopyToPalette = kTotalsPalette;
constexpr int kListAttr = 0x30;

Label* label(std::string_view text, int col, int row, const Palette& p = kToolPalette) {
  return kit_label(text, col, row, p);
}
Button* button(std::string_view text, int col, int row, Callback cb) {
  return kit_button(text, col, row, std::move(cb), kToolPalette);
}
Window* dialog(ClientData* cmd, std::string_view title, int left, int top, int right, int bottom,
               const char* help) {
  return kit_dialog(cmd, title, left, top, right, bottom, help, kToolPalette);
}
Window* pane(int left, int top, int right, int bottom, int attr) {
  Window* w = kit_pane(left, top, right, bottom, attr);
  // The tape operations write into the pane and the user has nothing to do in it, so it must not
  // take the focus from the dialog's controls.
  view_set_selectable(*w, false);
  return w;
}

// The focused control of the command's dialog gets its focus back.
void refocus(Window* inside) {
  // `inside` only leads to the dialog through its owner. A null view, a view without an owner or a
  // dialog without a focused control leaves the focus alone.
  Window* top = inside ? inside->owner : nullptr;
  if (top && top->focused) top->focused->focus();
}

const char* const kConfirmTexts[] = {" ~Копировать с подтверждением "_cp};

}  // namespace

// --- Totals lines ---

std::string catalogue_totals(int count, std::int64_t bytes) {
  // The cast turns a negative total into a huge one, so callers must pass zero or more.
  return catalog_summary(count, static_cast<std::uint64_t>(bytes));
}

std::string checksum_totals(std::uint16_t total) {
  char t[16];
  // Five columns hold the largest 16-bit sum, 65535, and smaller ones are padded on the left (42
  // gives three blanks and 42), so the line keeps its length from run to run.
  std::snprintf(t, sizeof t, "%5u", static_cast<unsigned>(total));
  return std::string(" Общая контрольная сумма:  "_cpv) + t + "     ";
}

std::string selection_totals(int count, std::int64_t bytes) {
  return count_and_bytes_line(" Файлов: "_cpv, count, 3, " длиной: "_cpv, static_cast<std::uint64_t>(bytes), 9,
                              " байт"_cpv);
}

void tool_error_box(const ToolDescriptor& d, const char* text) {
  // A null text gives an empty box instead of a string_view built from a null pointer, which would
  // be undefined.
  msgbox_show(msgbox_new(title_init(text ? std::string_view(text) : std::string_view(), 0x4F, 0x4F),
                         FRAME_DOUBLE, 0x4F, 0x4F, 0x2F, 0x20, 0x2E, 0x2E, d.error_help));
}

// --- Catalogue ---

void CatalogueCommand::run() {
  // The operation returns no status. Starting from zero means that a run which leaves these
  // untouched shows zero totals, not those of the run before.
  int files = 0;
  std::int64_t bytes = 0;
  program.descriptor->ops.catalogue(tool, list_window, files, bytes);
  kit_whole_screen();
  count = files;
  total_bytes = bytes;
  totals = catalogue_totals(count, total_bytes);
  kit_show_label(totals_label, totals);
}

Window* catalogue_dialog_new(CatalogueCommand* cmd) {
  Window* w = dialog(cmd, " ~Каталог "_cpv, 18, 5, 65, 21, "Каталог МЛ"_cp);
  // The pane and the totals label are stored in the command before the buttons are added, because
  // run() uses both without a null check.
  cmd->list_window = pane(4, 6, 33, 14, kListAttr);
  cmd->totals = catalogue_totals(0, 0);
  cmd->totals_label = label(cmd->totals, 4, 16, kTotalsPalette);
  window_add(*w, label("    ~Имя      ~Длина    ~Дата   "_cpv, 4, 4, kHeaderPalette),
             label(" ────────────────────────────"_cpv, 4, 5, kHeaderPalette), label("~Файлы"_cpv, 4, 2),
             cmd->list_window, cmd->totals_label,
             button(" ~Чтение  "_cpv, 36, 7, [cmd](ClientData*, Event&) { cmd->run(); }),
             button(" ~Выход   "_cpv, 36, 10, stop_owner_cb));
  return w;
}

// --- Checksums ---

ChecksumCommand::ChecksumCommand(ToolProgram& p) : ToolCommand(p) { std::strcpy(text, "*.*"); }

void ChecksumCommand::run() {
  int files = 0;
  std::uint16_t sum = 0;
  program.descriptor->ops.checksum(tool, list_window, text, files, sum);
  kit_whole_screen();
  count = files;
  total = sum;
  totals = checksum_totals(total);
  kit_show_label(totals_label, totals);
  // A run can start from the template field or from the button; the focus goes back to whichever
  // control the dialog has as focused.
  refocus(list_window);
}

Window* checksum_dialog_new(ChecksumCommand* cmd) {
  Window* w = dialog(cmd, " ~Контрольная сумма МЛ "_cpv, 15, 4, 73, 20, "Контрольная сумма МЛ"_cp);
  // One column wider than the lines, so that a year of three digits (126 for 2026) leaves the
  // checksum whole.
  cmd->list_window = pane(4, 7, 40, 14, kListAttr);
  cmd->totals = checksum_totals(0);
  cmd->totals_label = label(cmd->totals, 4, 16, kTotalsPalette);
  // The template field takes ten characters, the length of a 6.3 name such as README.TXT. The size
  // of 11 passed with it adds the terminator and stays within the 18 bytes of `text`.
  window_add(*w, label("~Шаблон"_cpv, 4, 1), label("~Файлы"_cpv, 4, 4),
             label("    ~Имя      ~Длина    ~Дата     ~К~С  "_cpv, 4, 5, kHeaderPalette),
             label(" ──────────────────────────────────"_cpv, 4, 6, kHeaderPalette),
             kit_input(cmd->text, 11, 4, 2, 12, [cmd](ClientData*, Event&) { cmd->run(); }, "XXXXXXXXXX",
                       kToolPalette),
             cmd->list_window, cmd->totals_label,
             button(" ~Подсчет КС "_cpv, 43, 8, [cmd](ClientData*, Event&) { cmd->run(); }),
             button(" ~Выход      "_cpv, 43, 11, stop_owner_cb));
  return w;
}

// --- Copy from tape ---

CopyFromTapeCommand::CopyFromTapeCommand(ToolProgram& p) : ToolCommand(p), pc_dir(kDirFieldSize, '\0') {
  std::strcpy(text, "*.*");
  start_dir = dos::getcwd();
  start_shown = dos::linux_name_to_cp866(start_dir);
  set_field(pc_dir, start_shown);
}

std::string CopyFromTapeCommand::directory() const {
  // The field is a fixed buffer padded with zeros. Building the string from the pointer stops at
  // the first zero; taking the whole vector would carry the padding into the path.
  const std::string typed(pc_dir.data());
  if (typed.empty()) return start_dir;
  // The directory as first shown is the real one, also when its name has characters the
  // screen cannot show; a relative one is taken from the directory current at the start.
  if (typed == start_shown) return start_dir;
  const std::string path = cp866::to_utf8(typed);
  // With a start directory of /home/demo, a typed /tmp is used as it is, while a typed out is
  // joined to /home/demo.
  return path[0] == '/' ? path : dos::join_path(start_dir, path);
}

void CopyFromTapeCommand::copy() {
  // The status pane is not selectable, so it is focused by hand for the length of the copy;
  // refocus() afterwards finds the dialog through the pane's owner.
  if (status) status->focus();
  program.descriptor->ops.copy_from_tape(tool, text, confirm, directory(), status);
  if (status) status->unfocus();
  kit_whole_screen();
  refocus(status);
}

Window* copy_from_dialog_new(CopyFromTapeCommand* cmd) {
  Window* w = dialog(cmd, " ~Копировать с МЛ "_cpv, 15, 8, 69, 17, cmd->program.descriptor->copy_from_help);
  // The right and bottom edges, 54 and 9, are the dialog's own extents (69 - 15 and 17 - 8), so
  // the pane has to be moved whenever the dialog is resized.
  cmd->status = new Window(nullptr, title_init(" ~Копирование "_cpv, kToolPalette.title, kToolPalette.title), 2, 9,
                           54, 9, kToolPalette.progress, ' ', FRAME_SINGLE, kToolPalette.frame, true, nullptr);
  view_set_selectable(*cmd->status, false);
  // The input fields and the check box work directly on the command's members. `pc_dir` must
  // therefore not be resized while the dialog is open, or the field would keep a pointer to freed
  // memory.
  window_add(*w, label("~Шаблон"_cpv, 4, 1), label("~Каталог"_cpv, 24, 1),
             kit_input(cmd->text, 11, 4, 2, 12, nullptr, "XXXXXXXXXX", kToolPalette),
             kit_input(cmd->pc_dir.data(), static_cast<int>(cmd->pc_dir.size()), 24, 2, 29, nullptr, "",
                       kToolPalette),
             kit_check(10, 4, kConfirmTexts, 1, &cmd->confirm, kToolPalette), cmd->status,
             button(" ~Копирование"_cpv, 11, 6, [cmd](ClientData*, Event&) { cmd->copy(); }),
             button(" ~Выход      "_cpv, 29, 6, stop_owner_cb));
  return w;
}

// --- Copy to tape ---

CopyToTapeCommand::CopyToTapeCommand(ToolProgram& p, int append_flag)
    : ToolCommand(p),
      panel(*p.files, p.list_lines, [](std::string_view shown, std::uint64_t) { return std::string(shown); },
            [](int n, std::uint64_t bytes) { return selection_totals(n, static_cast<std::int64_t>(bytes)); },
            kCopyToPalette),
      append(append_flag) {}

void CopyToTapeCommand::copy(ListBox* list) {
  panel.recount();
  // A mark of 0 means selected and 1 means not selected; the tape operation skips entries whose
  // mark is not 0.
  std::uint16_t* marks = pc_list_marks(panel.list);
  int forced = -1;
  if (panel.selected == 0) {
    // The copy button passes null, so with nothing marked it does nothing. From the list, a
    // negative cursor item means there is no file to take.
    if (!list || list->cursor_item() < 0) return;
    forced = list->cursor_item();
    marks[forced] = 0;
  }
  program.descriptor->ops.copy_to_tape(tool, panel.list.cwd, pc_list_names(panel.list), pc_list_sizes(panel.list),
                                       pc_list_count(panel.list), marks, confirm, append, progress);
  tool.progress = nullptr;  // the bar goes with the dialog
  // Undoes the temporary mark before the recount below; otherwise the file under the cursor would
  // stay selected and be counted in the totals.
  if (forced >= 0) marks[forced] = 1;
  // Finding the append point starts by reading the volume label, so the tape has to be back at its
  // beginning before the next copy.
  tool_rewind(tool);
  kit_after_operation(progress);
  panel.recount();
  if (list_window) {
    MouseHidden hidden;
    list_window->draw();
  }
  refocus(list_window);
}

Window* copy_to_dialog_new(CopyToTapeCommand* cmd) {
  const ToolDescriptor& d = *cmd->program.descriptor;
  PcListPanel& panel = cmd->panel;
  Window* w = dialog(cmd, " ~Копировать на МЛ "_cpv, 17, 3, 63, 22, "Копирование на МЛ"_cp);
  // Starting the copy from the list hands over the list box, which allows the file under the
  // cursor to be taken. If the target is not a ListBox the cast gives null, and the copy behaves
  // as it does from the button.
  cmd->list_window = panel.list_pane(4, 6, 24, 13, [cmd](ClientData* target, Event&) {
    cmd->copy(dynamic_cast<ListBox*>(target));
  });
  Label* totals = panel.summary_line(4, 15);
  // As in the copy from tape, the right and bottom edges follow from the dialog's extents: 63 - 17
  // = 46 and 22 - 3 = 19.
  cmd->progress = progress_init(title_init(" Копирование "_cpv, kToolPalette.title, kToolPalette.title), nullptr, 2,
                                18, 46, 19, kToolPalette.progress, ' ', FRAME_SINGLE, kToolPalette.frame,
                                kToolPalette.progress_bar, true);
  window_add(*w, label("~Шаблон"_cpv, 4, 1), label("~Каталог"_cpv, 25, 1), label("~Файлы"_cpv, 4, 5));
  if (d.copy_to_extra_label) window_add(*w, label(d.copy_to_extra_label, 8, 3, kExtraPalette));
  window_add(*w, panel.mask_input(4, 2, 13), panel.dir_input(25, 2, 20),
             kit_check(7, 4, kConfirmTexts, 1, &cmd->confirm, kToolPalette), cmd->list_window, totals,
             cmd->progress, button(" ~Копировать "_cpv, 29, 8, [cmd](ClientData*, Event&) { cmd->copy(nullptr); }),
             button(" ~Выход      "_cpv, 29, 11, stop_owner_cb));
  return w;
}

// --- Main menu ---

Window* main_menu_new(ToolProgram& program) {
  // The menu callbacks run after this function has returned, so they capture this pointer by
  // value. The program object must outlive the menu; it lives in tool_program_run() until the
  // frame returns.
  ToolProgram* p = &program;
  const ToolDescriptor& d = *program.descriptor;
  std::vector<MenuItem> items;
  items.push_back({" ~Каталог "_cp,
                   [p](ClientData*, Event&) {
                     auto* cmd = new CatalogueCommand(*p);
                     // A result of 0 makes the catalogue read the tape at once, without waiting
                     // for its button. `cmd` is used after the call, so this relies on the dialog,
                     // which owns it, still being open at that point.
                     if (winstack_exec(window_stack(), catalogue_dialog_new(cmd)) == 0) cmd->run();
                   },
                   false});
  items.push_back({" ~Копировать с МЛ "_cp,
                   [p](ClientData*, Event&) {
                     winstack_exec(window_stack(), copy_from_dialog_new(new CopyFromTapeCommand(*p)));
                   },
                   false});
  for (const CopyToItem& item : d.copy_to_items) {
    // Copied out of the item so that the callback holds the value itself and not a reference to
    // the loop variable.
    const int append = item.append;
    items.push_back({item.text,
                     [p, append](ClientData*, Event&) {
                       // Receives a builder instead of a finished window, so the command and its
                       // panel are made only when the builder is called.
                       pc_list_copy_to_dialog(*p->files,
                                              [p, append] { return copy_to_dialog_new(new CopyToTapeCommand(*p, append)); });
                     },
                     false});
  }
  items.push_back({" ~Контрольная сумма МЛ "_cp,
                   [p](ClientData*, Event&) {
                     winstack_exec(window_stack(), checksum_dialog_new(new ChecksumCommand(*p)));
                   },
                   false});
  if (d.ops.initialise) {
    items.push_back({" ~Инициализация МЛ "_cp,
                     [p](ClientData*, Event&) {
                       TapeTool* tool = p->tool.get();
                       int (*initialise)(TapeTool&) = p->descriptor->ops.initialise;
                       winstack_exec(window_stack(), init_question_new(
                                                         [tool, initialise] {
                                                           // The result is not looked at: the tape is rewound
                                                           // after a failure as well as after a success.
                                                           initialise(*tool);
                                                           tool_rewind(*tool);
                                                         },
                                                         21, 7, false, 4));
                     },
                     false});
  }
  items.push_back({" ~Выход "_cp, stop_cb, false});
  return menu_init(title_init(d.title, 0x74, 0x70), 9, 7, 0x20, 0x70, 0x24, 0x74, FRAME_SINGLE, std::move(items),
                   false, d.menu_help);
}

// --- The program ---

int tool_program_run(const ToolDescriptor& d, int argc, char** argv) {
  // Declared ahead of the hooks, which capture it by reference and fill it in step by step; it has
  // to stay alive until program_frame_run() returns.
  ToolProgram program;
  program.descriptor = &d;
  FrameHooks hooks;
  hooks.error_box = [&d](const char* text) { tool_error_box(d, text); };
  hooks.allocate = [&] {
    program.buffer = std::make_unique<pc::DmaBuffer>(kToolBlock);
    // The unique_ptr is set in any case, so the buffer object itself is asked whether it got its
    // memory.
    return static_cast<bool>(*program.buffer);
  };
  hooks.build = [&](TapeDrive& drive) {
    if (d.reset_mouse) {
      mouse::Regs r;
      // Function 0 of interrupt 33h resets the mouse driver and leaves the pointer hidden, hence
      // the call that shows it again.
      r.ax = 0;
      mouse::int33(r);
      tk_mouse_show();
    }
    program.tool = std::make_unique<TapeTool>();
    // Dereferences the buffer, so the allocate hook must have succeeded before this one runs.
    tape_tool_init(*program.tool, *program.buffer, drive);
    program.files = pc_list_new("", PcListOrder::by_name);
    program.list_lines.reserve(kPcListMax);
    if (pc_list_init(*program.files) != PC_LIST_OK) {
      // The error routine is not installed yet at this point, so the box is called directly.
      tool_error_box(d, d.profile->memory_message);
      return -1;
    }
    // The first argument, the name of the operation, is dropped; the user sees the message text
    // alone.
    set_error_routine([&d](const char*, const char* text) { tool_error_box(d, text); });
    return 0;
  };
  hooks.run_menu = [&](TapeDrive&) { frame_menu_loop(main_menu_new(program)); };
  hooks.release = [&] {
    set_error_routine(nullptr);
    // The list is still null when the build hook did not get as far as making it, so release also
    // works after a start-up that stopped early.
    if (program.files) pc_list_free(*program.files);
    program.files.reset();
    program.list_lines.release();
    program.buffer.reset();
    program.tool.reset();
  };
  return program_frame_run(*d.profile, hooks, argc, argv);
}
