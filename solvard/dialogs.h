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
#include "lador/pc_list_panel.h"
#include "platform/machine/machine.h"
#include "solvard/files11_tape.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/list_box.h"
#include "toolkit/list_model.h"
#include "toolkit/progress_bar.h"
#include "toolkit/window.h"

// Everything the program makes once at start-up and frees at exit.
struct SolvardProgram {
  std::unique_ptr<pc::DmaBuffer> buffer;  // the tape buffer (kFiles11BufferSize)
  LabeledTape tape;
  std::unique_ptr<PcFileList> files;
  ListModel list_lines;  // the copy-to-tape list
  TextExtensions extensions;
};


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
  PcListPanel panel;
  ProgressBar* progress = nullptr;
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
