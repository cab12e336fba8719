// The program of the RT-11 and DOS-11 tape tools: the program-wide objects, one command class
// per menu command, the dialogs and the main menu. Both programs run this code; each gives its
// own `ToolDescriptor` (titles, help topics, tape operations, menu items, the extra label of the
// copy to tape, the error box, the start-up and exit steps).
//
// Each dialog is a window whose client data is its command object; the window stack deletes
// both when the dialog closes. Callbacks reach the command through the captured pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lador/pc_file_list.h"
#include "lador/pc_list_panel.h"
#include "tape/program_frame.h"
#include "tivra/core/tape_tool.h"
#include "toolkit/list_box.h"
#include "toolkit/list_model.h"
#include "toolkit/progress_bar.h"
#include "toolkit/window.h"

// The tape operations of one format.
struct ToolOperations {
  void (*catalogue)(TapeTool& tool, Window* list, int& count, std::int64_t& bytes);
  void (*checksum)(TapeTool& tool, Window* list, const char* tmpl, int& count, std::uint16_t& total);
  int (*copy_from_tape)(TapeTool& tool, const char* tmpl, int confirm, const std::string& dir,
                        Window* status);
  int (*copy_to_tape)(TapeTool& tool, const std::string& dir, const char* const* names,
                      const std::uint64_t* sizes, int count, const std::uint16_t* marks, int confirm,
                      int append, ProgressBar* progress);
  int (*initialise)(TapeTool& tool);  // null: the program has no initialisation
};

// A copy-to-tape item of the main menu.
struct CopyToItem {
  const char* text;  // CP866
  int append;        // handed to the copy: 1 behind the recorded files, 0 from the load point
};

// Where the two programs differ. Texts are CP866.
struct ToolDescriptor {
  const char* title;           // of the main menu and of the start-up boxes
  const char* menu_help;       // the main menu's help topic
  const char* copy_from_help;  // the copy-from-tape dialog's help topic
  ToolOperations ops;
  std::vector<CopyToItem> copy_to_items;  // between " ~Копировать с МЛ " and the checksum
  const char* copy_to_extra_label;        // at column 8, row 3 of the copy to tape, or null
  const char* error_help;                 // the error box's help topic, or null
  const FrameProfile* profile;            // allocation order, exit codes
  bool reset_mouse;                       // reset the mouse driver at start
};

// Everything the program makes once at start-up and frees at exit.
struct ToolProgram {
  const ToolDescriptor* descriptor = nullptr;
  std::unique_ptr<pc::DmaBuffer> buffer;  // the 512-byte transfer buffer
  std::unique_ptr<TapeTool> tool;
  std::unique_ptr<PcFileList> files;      // names in directory order
  ListModel list_lines;                   // the copy-to-tape list
};

// --- Command classes ---

class CommandBase : public ClientData {
 public:
  ~CommandBase() override = default;
};

class ToolCommand : public CommandBase {
 public:
  explicit ToolCommand(ToolProgram& p) : program(p), tool(*p.tool) {}
  ToolProgram& program;
  TapeTool& tool;
  char text[18] = {};  // template or mask
  int count = 0;       // files listed or in the PC list
  Window* list_window = nullptr;
  Label* totals_label = nullptr;
  std::string totals;
  std::uint16_t confirm = 1;  // 0: " ~Копировать с подтверждением " ticked
};

class CatalogueCommand : public ToolCommand {
 public:
  using ToolCommand::ToolCommand;
  std::int64_t total_bytes = 0;
  void run();
};

class ChecksumCommand : public ToolCommand {
 public:
  explicit ChecksumCommand(ToolProgram& p);
  std::uint16_t total = 0;
  void run();
};

class CopyFromTapeCommand : public ToolCommand {
 public:
  explicit CopyFromTapeCommand(ToolProgram& p);
  std::vector<char> pc_dir;
  std::string start_dir;    // the current directory at construction (Linux path)
  std::string start_shown;  // the same as first shown in the field
  Window* status = nullptr;
  // The directory field as a Linux path.
  std::string directory() const;
  void copy();
};

class CopyToTapeCommand : public ToolCommand {
 public:
  CopyToTapeCommand(ToolProgram& p, int append_flag);
  // The PC file list, its directory and mask fields, the list box and the selection's totals;
  // the directory current at construction comes back when the command goes.
  PcListPanel panel;
  ProgressBar* progress = nullptr;
  int append;
  // Copies the marked files; with none marked, the file under the cursor of `list` (when given)
  // for this run only.
  void copy(ListBox* list);
};

// --- Lines and windows ---

std::string catalogue_totals(int count, std::int64_t bytes);
std::string checksum_totals(std::uint16_t total);
std::string selection_totals(int count, std::int64_t bytes);

Window* catalogue_dialog_new(CatalogueCommand* cmd);
Window* checksum_dialog_new(ChecksumCommand* cmd);
Window* copy_from_dialog_new(CopyFromTapeCommand* cmd);
Window* copy_to_dialog_new(CopyToTapeCommand* cmd);
Window* main_menu_new(ToolProgram& program);

// The program's error box: the text alone in a message box.
void tool_error_box(const ToolDescriptor& d, const char* text);

// Runs the program with the command line; gives the exit code.
int tool_program_run(const ToolDescriptor& descriptor, int argc, char** argv);
