/*
 * Keeps the file lines, the marks and the selection summary of a copy-to-tape dialog in step with
 * a PcFileList. Names and sizes are formatted into the ListModel that feeds the list box, while
 * the mark words stay in the PcFileList and are passed by pointer. A new mask or directory
 * therefore runs rebuild, recount and redraw in that order; a toggled mark needs only the recount.
 * The field and list callbacks capture the panel's address, so the panel must live as long as its
 * views can call them.
 */
#include "lador/pc_list_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/console/cp866.h"
#include "tape/error_routine.h"
#include "toolkit/catalog_writer.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/event.h"
#include "toolkit/scroll_bar.h"
#include "toolkit/window_stack.h"

namespace {
// A name part of more than `width` cells: its first width - 1 and the mark, so that the size
// column stays in its place and the cut shows.
std::string fitted_part(std::string_view part, std::size_t width) {
  if (part.size() <= width) return std::string(part);
  // In 8 columns longfilename becomes longfil and the arrow. CP866 has one byte per cell, so
  // size() counts columns.
  return std::string(part.substr(0, width - 1)) + kPcListCutMark;
}
}  // namespace

// For readme.txt of 1234 bytes the base is padded to 8, txt fills 3 and the size is padded to 8,
// 21 columns with the two blanks. The split is at the last dot, unlike the sort's: a.tar.gz shows
// a.tar and gz.
std::string pc_list_line(std::string_view shown_name, std::uint64_t size) {
  const std::size_t dot = shown_name.rfind('.');
  const std::string base = fitted_part(dot == std::string_view::npos ? shown_name : shown_name.substr(0, dot), 8);
  const std::string ext = fitted_part(dot == std::string_view::npos ? std::string_view() : shown_name.substr(dot + 1), 3);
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

std::string selection_summary(int selected, std::uint64_t total) {
  return count_and_bytes_line(" Выбрано файлов: "_cpv, selected, 3, " общей длиной: "_cpv, total, 9,
                              " байт"_cpv);
}

bool pc_list_chdir_or_say(PcFileList& list, std::string_view path) {
  const int r = pc_list_chdir(list, path);
  if (r == PC_LIST_OK) return true;
  error_box(nullptr, r == PC_LIST_NOT_READY ? "     Нет готовности устройства     "_cp
                                            : "        Недопустимое имя каталога        "_cp);
  return false;
}

void pc_list_notice_truncated(const PcFileList& list) {
  if (pc_list_truncated(list)) error_box(" Файлы ПК "_cp, pc_list_truncated_text());
}

// The scan precedes make because a panel built there formats its lines from the list at once. Only
// a result of 0 from winstack_exec leads to the notice.
void pc_list_copy_to_dialog(PcFileList& list, const std::function<Window*()>& make) {
  pc_list_scan(list);
  pc_list_apply_mask(list, "");
  if (winstack_exec(window_stack(), make()) == 0) pc_list_notice_truncated(list);
}

PcListPanel::PcListPanel(PcFileList& l, ListModel& model, LineFormat line, SummaryFormat summary_format,
                         const Palette& palette)
    : list(l), dir(kDirFieldSize, '\0'), model_(model), line_(std::move(line)),
      summary_format_(std::move(summary_format)), palette_(palette), start_dir_(l) {
  const std::string_view shown = pc_list_dir(list);
  // At most 4095 bytes are copied, leaving room for the NUL at which change_dir stops reading.
  const std::size_t n = std::min(shown.size(), dir.size() - 1);
  std::memcpy(dir.data(), shown.data(), n);
  dir[n] = '\0';
  rebuild();
}

InputLine* PcListPanel::mask_input(int col, int row, int width, int size) {
  // Keeps the field within the 18 bytes of mask, NUL included.
  size = std::clamp(size, 1, static_cast<int>(sizeof mask));
  return kit_input(mask, size, col, row, width, [this](ClientData*, Event&) { apply_mask(); }, "", palette_);
}

InputLine* PcListPanel::dir_input(int col, int row, int width) {
  return kit_input(dir.data(), static_cast<int>(dir.size()), col, row, width,
                   [this](ClientData*, Event&) { change_dir(); }, "", palette_);
}

Window* PcListPanel::list_pane(int left, int top, int right, int bottom, Callback on_enter) {
  const Palette& p = palette_;
  pane_ = kit_pane(left, top, right, bottom, p.list);
  const int rows = bottom - top + 1;
  // With left 2 and right 40 the pane has 39 columns: the list takes 1 to 38 and the scroll bar
  // 39.
  box_ = listbox_init(1, 1, right - left, rows, p.list_marked, p.list, p.list_cursor,
                      p.list_marked_cursor, model_.texts(), model_.marks(), model_.count_ptr(),
                      [this, on_enter = std::move(on_enter)](ClientData* target, Event& ev) {
                        if ((ev.type == EV_CHAR || ev.type == EV_KEY) && ev.key == CH_ENTER) {
                          // Enter without a handler does nothing, not even a recount.
                          if (on_enter) on_enter(target, ev);
                        } else {
                          recount();
                        }
                      });
  window_add(*pane_, box_, vscroll_init(right - left + 1, 1, rows, model_.count_ptr(), p.scroll_bar));
  // The constructor's rebuild ran before box_ existed; this one attaches the model to it.
  rebuild();
  return pane_;
}

Label* PcListPanel::summary_line(int col, int row) {
  // Blanks as wide as the summary of an empty selection, plus one cell, until recount fills them.
  summary_label_ = kit_label(std::string(summary_format_(0, 0).size() + 1, ' '), col, row, palette_);
  recount();
  return summary_label_;
}

std::vector<std::string> pc_list_lines(
    const PcFileList& list, const std::function<std::string(std::string_view shown, std::uint64_t size)>& line) {
  const int count = pc_list_count(list);
  const char* const* shown = pc_list_shown(list);
  const std::uint64_t* sizes = pc_list_sizes(list);
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) lines.push_back(line(shown[i], sizes[i]));
  return lines;
}

void PcListPanel::rebuild() {
  model_.set(pc_list_lines(list, line_), pc_list_marks(list));
  if (box_) model_.attach(*box_);
}

// Marks 0, 1, 0 over sizes 10, 20, 30 give selected 2 and total 40.
void pc_selection_totals(const std::uint16_t* marks, const std::uint64_t* sizes, int count, int& selected,
                         std::uint64_t& total) {
  selected = 0;
  total = 0;
  for (int i = 0; i < count; ++i) {
    if (marks[i] != 0) continue;
    ++selected;
    total += sizes[i];
  }
}

void PcListPanel::recount() {
  // The count is the model's, so after a scan rebuild must run first for it to fit the list's
  // marks and sizes.
  pc_selection_totals(pc_list_marks(list), pc_list_sizes(list), model_.count(), selected, total);
  summary = summary_format_(selected, total);
  kit_show_label(summary_label_, summary);
}

void PcListPanel::redraw() {
  if (pane_) {
    MouseHidden hidden;
    pane_->draw();
  }
  if (Window* top = pane_ ? pane_->owner : nullptr; top && top->focused) top->focused->focus();
}

void PcListPanel::apply_mask() {
  pc_list_apply_mask(list, mask);
  rebuild();
  recount();
  redraw();
}

bool PcListPanel::change_dir() {
  // On failure the list and the typed text stay as they are and nothing is redrawn.
  if (pc_list_chdir(list, std::string(dir.data())) != PC_LIST_OK) {
    error_box(" Каталог "_cp, "        Недопустимое имя каталога        "_cp);
    return false;
  }
  rebuild();
  recount();
  redraw();
  // Said last, so the notice comes up when the new list is already drawn.
  pc_list_notice_truncated(list);
  return true;
}
