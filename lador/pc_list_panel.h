// The PC side of a copy-to-tape dialog: the mask and directory fields over a PcFileList, the
// list of its files with their marks, and the summary line of the selection. A dialog makes
// the views it wants from the panel and adds them in its own order; the panel keeps them in
// step: a new mask or directory rebuilds the lines, any change of marks recounts the summary.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lador/pc_file_list.h"
#include "lador/pc_transfer.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/input_line.h"
#include "toolkit/list_model.h"
#include "toolkit/window.h"

// Bytes of a directory field: a Linux path is never cut.
inline constexpr int kDirFieldSize = 4096;

// The list line of a PC file (CP866): the name before the last '.' left-aligned in 8 columns, a
// blank, the extension right-aligned in 3 columns (blank when there is none), a blank, the size
// right-aligned in 8 columns. A longer name part is cut to its columns with kPcListCutMark in
// the last one, so the size always shows; a longer size widens its field.
std::string pc_list_line(std::string_view shown_name, std::uint64_t size);
// CP866 has no '»' (its 0xAF is the letter 'п'): the arrow '→' marks the cut.
inline constexpr char kPcListCutMark = '\x1A';

// The list lines of every file of the list, in its order.
std::vector<std::string> pc_list_lines(
    const PcFileList& list,
    const std::function<std::string(std::string_view shown, std::uint64_t size)>& line = pc_list_line);

// How many of the first `count` files are marked (mark word 0), and their bytes.
void pc_selection_totals(const std::uint16_t* marks, const std::uint64_t* sizes, int count, int& selected,
                         std::uint64_t& total);

// " Выбрано файлов: " count " общей длиной: " bytes " байт".
std::string selection_summary(int selected, std::uint64_t total);

// pc_list_chdir with its failure said in a box of no title (" Нет готовности устройства " or
// " Недопустимое имя каталога "): true when the list is in the new directory.
bool pc_list_chdir_or_say(PcFileList& list, std::string_view path);

// The notice of a list cut at kPcListMax files, when it is (" Файлы ПК ").
void pc_list_notice_truncated(const PcFileList& list);

// Opens a copy-to-tape dialog over a fresh look at the directory (files may have come from the
// tape since): the list is rescanned with no mask, then `make` builds the dialog; once it is
// open, a list cut at kPcListMax files is said.
void pc_list_copy_to_dialog(PcFileList& list, const std::function<Window*()>& make);

class PcListPanel {
 public:
  using LineFormat = std::function<std::string(std::string_view shown, std::uint64_t size)>;
  using SummaryFormat = std::function<std::string(int selected, std::uint64_t total)>;

  // Over the list (which must outlive the panel) and the model its lines go into. The directory
  // at creation is put back when the panel goes.
  // Its views take the palette's colours (the summary line those of plain labels).
  PcListPanel(PcFileList& list, ListModel& model, LineFormat line = pc_list_line,
              SummaryFormat summary_format = selection_summary, const Palette& palette = kPalette);
  PcListPanel(const PcListPanel&) = delete;
  PcListPanel& operator=(const PcListPanel&) = delete;

  // The views. The mask field's Enter applies the mask; the directory field's Enter changes to
  // the directory typed. The list pane holds the list box and its scroll bar: Enter in the list
  // calls `on_enter`, every other action recounts.
  InputLine* mask_input(int col, int row, int width, int size = static_cast<int>(kPcMaskMax) + 1);
  InputLine* dir_input(int col, int row, int width);
  Window* list_pane(int left, int top, int right, int bottom, Callback on_enter);
  Label* summary_line(int col, int row);

  // Rebuilds the lines from the PC file list.
  void rebuild();
  // Recounts the selection and shows the summary.
  void recount();
  void apply_mask();
  // Changes to the typed directory: false (after " Недопустимое имя каталога ") when it fails.
  bool change_dir();
  // The selected files, in list order.
  std::vector<PcFileToCopy> selection() const { return pc_list_selection(list); }

  PcFileList& list;
  char mask[18] = {};
  std::vector<char> dir;
  int selected = 0;
  std::uint64_t total = 0;
  std::string summary;

 private:
  void redraw();
  ListModel& model_;
  LineFormat line_;
  SummaryFormat summary_format_;
  Palette palette_;
  PcListDirKeeper start_dir_;
  Window* pane_ = nullptr;
  ListBox* box_ = nullptr;
  Label* summary_label_ = nullptr;
};
