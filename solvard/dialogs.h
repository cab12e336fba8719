// The program of the Files-11 labelled-tape tool: its program-wide objects, the main menu and
// the dialog of each command.
//
// Each command's dialog is a window whose client data is the command object below; the window
// stack deletes both when the dialog closes. The command object holds the program's
// LabeledTape and the texts its controls edit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lador/pc_file_list.h"
#include "platform/machine/machine.h"
#include "solvard/files11_tape.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/list_box.h"
#include "toolkit/progress_bar.h"
#include "toolkit/window.h"

// Bytes of a directory field: a Linux path is never cut.
inline constexpr int kDirFieldSize = 4096;

// Everything the program makes once at start-up and frees at exit.
struct SolvardProgram {
  std::unique_ptr<pc::DmaBuffer> buffer;  // the tape buffer (kFiles11BufferSize)
  LabeledTape tape;
  std::unique_ptr<PcFileList> files;
  // The copy-to-tape list lines and the table of pointers to them.
  std::vector<std::string> lines;
  std::vector<const char*> line_table;
  TextExtensions extensions;
};

// The copy-to-tape list line of a PC file (CP866): the name before the last '.' left-aligned in
// 8 columns, a blank, the extension right-aligned in 3 columns (blank when there is none), a
// blank, the size right-aligned in 8 columns. Longer names and sizes widen their field, never
// cut.
std::string pc_list_line(std::string_view shown_name, std::uint64_t size);

// The summary lines of the catalogue and of the copy-to-tape dialog.
std::string catalog_summary(int count, std::uint64_t total);
std::string selection_summary(int selected, std::uint64_t total);

// --- Command objects ---

class ActionWindow : public ClientData {
 public:
  ~ActionWindow() override = default;
};

class TapeActionWindow : public ActionWindow {
 public:
  explicit TapeActionWindow(SolvardProgram& p) : program(p), tape(&p.tape) {}
  SolvardProgram& program;
  LabeledTape* tape;
  char text[18] = {};  // template or mask
  int count = 0;
  Window* list_window = nullptr;
  Label* summary_label = nullptr;
  std::string summary;
  std::uint16_t confirm = 1;  // check-box word: 0 = ticked
};

class CatalogWindow : public TapeActionWindow {
 public:
  using TapeActionWindow::TapeActionWindow;
  std::uint64_t total = 0;
  // Lists the tape into the list window and shows the summary.
  void list_tape();
};

class CopyFromTapeWindow : public TapeActionWindow {
 public:
  explicit CopyFromTapeWindow(SolvardProgram& p);
  std::vector<char> pc_dir;
  std::string start_dir;  // the current directory at creation (Linux path)
  std::string start_shown;  // the same as first shown in the field
  Window* progress_window = nullptr;
  // The directory field as a Linux path.
  std::string directory() const;
  void copy();
};

class CopyToTapeWindow : public TapeActionWindow {
 public:
  explicit CopyToTapeWindow(SolvardProgram& p);
  ~CopyToTapeWindow() override;
  PcFileList* list;
  ProgressBar* progress = nullptr;
  std::vector<char> pc_dir;
  std::string start_dir;
  ListBox* list_box = nullptr;
  std::uint64_t total = 0;
  int selected = 0;
  // Rebuilds the list lines from the PC file list.
  void rebuild();
  // Recounts the selection and shows the summary.
  void recount();
  void apply_mask();
  void change_dir();
  void copy();
};

// --- Windows ---

Window* catalog_dialog_new(CatalogWindow* cmd);
Window* copy_from_dialog_new(CopyFromTapeWindow* cmd);
Window* copy_to_dialog_new(CopyToTapeWindow* cmd);
Window* settings_dialog_new(CopyToTapeWindow* cmd);
Window* init_dialog_new(SolvardProgram& program);

// The main menu of the program.
Window* main_menu_new(SolvardProgram& program);

// The program's error routine: the text alone in a message box.
void solvard_error(const char* operation, const char* text);
